// Telnet on a modem connection. The far end's option requests are answered: binary
// transmission and suppress-go-ahead are agreed both ways and the far end may echo; every
// other option is refused. IAC IAC arrives as a data byte FF, other commands and
// subnegotiations are taken out, and a CR NUL from a far end not in binary mode is a CR.
// Going out, a data byte FF is doubled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace modem {

namespace telnet {
constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240,
                  kBrk = 243;
constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;
}  // namespace telnet

struct TelnetState {
  enum Step : uint8_t { kData, kCr, kIac, kOption, kSub, kSubIac } step = kData;
  uint8_t verb = 0;
  std::array<bool, 256> us{};    // options we have agreed to use
  std::array<bool, 256> them{};  // options the far end has agreed to use
};

// Answers held for a far end that does not read are dropped beyond this, so a flood of
// requests never grows the program.
constexpr size_t kTelnetReplyLimit = 512;

// Data bytes for the terminal go to *data, answers for the far end to *reply; an answer that
// would take *reply past replyLimit bytes is dropped.
void TelnetReceive(TelnetState& s, const uint8_t* in, size_t n, std::string* data, std::string* reply,
                   size_t replyLimit = kTelnetReplyLimit);
// Appends in to *out with every FF doubled.
void TelnetEscape(const uint8_t* in, size_t n, std::string* out);

}  // namespace modem
