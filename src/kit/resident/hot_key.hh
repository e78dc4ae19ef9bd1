// Takes the pop-up key, Alt-=, out of the bytes typed for the program under the
// wrapper. Alt-= comes as ESC '=' or, from a terminal that sets the meta bit, as the
// byte '=' | 0x80; with UTF-8 input that byte alone (outside a character) is the key,
// while the same byte inside a character is text and passes.
//
// Everything else passes unchanged and at once, except a lone ESC: it waits for the
// next byte up to the key decoder's escape delay, so that ESC '=' can be told apart.
// The whole state is one struct; the filter knows bytes and times, no descriptors.
#pragma once

#include <cstdint>
#include <string>

namespace kit::resident {

struct HotKeyState {
  enum class Mode { kGround, kEscape, kUtf8 };
  Mode mode = Mode::kGround;
  int utf8Need = 0;     // continuation bytes still expected
  int64_t escAtMs = 0;  // when the held ESC came
};

class HotKeyFilter {
 public:
  HotKeyFilter(bool utf8Input, int escapeDelayMs);

  // Appends to toChild what the program gets from data[0..n) and returns how many bytes were
  // used: all of them, or up to and including a hot key, in which case *hotKey is set.
  size_t Feed(const uint8_t* data, size_t n, int64_t nowMs, std::string& toChild, bool* hotKey);
  // When a held ESC has to be given up by Expire(); -1 when nothing is held.
  int64_t Deadline() const;
  // Passes a held ESC on once its time is up.
  void Expire(int64_t nowMs, std::string& toChild);
  // Off: every byte passes as it is (a held ESC goes out at the next Feed or Expire).
  void SetEnabled(bool on) { enabled_ = on; }
  bool Enabled() const { return enabled_; }

  static constexpr uint8_t kMetaEquals = '=' | 0x80;

 private:
  bool Byte(uint8_t b, int64_t nowMs, std::string& toChild);  // true on the hot key

  bool utf8_;
  int delayMs_;
  bool enabled_ = true;
  HotKeyState s_;
};

}  // namespace kit::resident
