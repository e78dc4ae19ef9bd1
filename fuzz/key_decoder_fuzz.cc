// Terminal input through the key decoder. The first byte picks UTF-8 or eight-bit input.
// Fed in one read or one byte a read, the same keys come out; never more keys than bytes,
// every key is a character or an extended code, and nothing is left pending once the
// escape delay has passed. A third run spreads the bytes over time, as a slow typist
// would, and must keep the same rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/input/key_decoder.hh"

namespace {

void Check(const std::vector<kit::KeyEvent>& keys, size_t bytes, const kit::KeyDecoder& d) {
  if (keys.size() > bytes || d.Deadline() != -1) std::abort();
  for (const kit::KeyEvent& k : keys)
    if (k.ch == 0 && k.scan == 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool utf8 = data[0] & 1;
  ++data;
  --size;

  std::vector<kit::KeyEvent> whole, bytewise, timed;
  kit::KeyDecoder a([&](const kit::KeyEvent& e) { whole.push_back(e); }, utf8);
  a.Feed(data, size, 1000);
  a.Expire(100000);
  Check(whole, size, a);

  kit::KeyDecoder b([&](const kit::KeyEvent& e) { bytewise.push_back(e); }, utf8);
  for (size_t i = 0; i < size; ++i) b.Feed(data + i, 1, 1000);
  b.Expire(100000);
  Check(bytewise, size, b);
  if (whole != bytewise) std::abort();

  kit::KeyDecoder c([&](const kit::KeyEvent& e) { timed.push_back(e); }, utf8);
  int64_t now = 1000;
  for (size_t i = 0; i < size; ++i) {
    now += (data[i] & 0x03) * 30;  // gaps of 0..90 ms, across the 50 ms escape delay
    c.Feed(data + i, 1, now);
  }
  c.Expire(now + 100000);
  Check(timed, size, c);
  return 0;
}
