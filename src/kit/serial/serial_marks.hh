// The driver marks line errors in the received stream (PARMRK): FF FF is a data byte FF,
// FF 00 00 a break, FF 00 c a byte c that came with a framing or parity error. This state
// machine takes the marks out again and turns them into status bits. A mark may be split
// across reads; the state carries over.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

struct MarkState {
  enum Step : uint8_t { kData, kEscape, kErrorByte } step = kData;
};

// Unmarks n bytes of in into out (which has room for n + 1: a mark left open by the last
// call may give back its FF) and returns the bytes written;
// error bits are or-ed into *status.
size_t Unmark(MarkState& s, const uint8_t* in, size_t n, uint8_t* out, uint16_t* status);

}  // namespace kit
