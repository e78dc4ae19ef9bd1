/*
 * Splits typed bytes into what goes to the child and the Alt-= hot key with one small state
 * machine. Feed runs each byte through Byte. Byte holds a lone ESC until the next byte comes, or
 * until Expire passes it on after Deadline. It also tracks UTF-8 continuation bytes, so 0xBD
 * inside a character is text and not the meta key.
 */
#include "kit/resident/hot_key.hh"

namespace kit::resident {

namespace {

constexpr uint8_t kEsc = 0x1B;

// Continuation bytes a UTF-8 lead byte announces; 0 for a byte that leads nothing.
int Utf8Need(uint8_t b) {
  // 0xC0, 0xC1 and bytes above 0xF4 never lead a valid UTF-8 character, so they are not tracked.
  if (b >= 0xC2 && b <= 0xDF) return 1;
  if (b >= 0xE0 && b <= 0xEF) return 2;
  if (b >= 0xF0 && b <= 0xF4) return 3;
  return 0;
}

}  // namespace

HotKeyFilter::HotKeyFilter(bool utf8Input, int escapeDelayMs) : utf8_(utf8Input), delayMs_(escapeDelayMs) {}

int64_t HotKeyFilter::Deadline() const { return s_.mode == HotKeyState::Mode::kEscape ? s_.escAtMs + delayMs_ : -1; }

void HotKeyFilter::Expire(int64_t nowMs, std::string& toChild) {
  // While disabled, a held ESC goes out at once whatever the deadline.
  if (s_.mode != HotKeyState::Mode::kEscape || (enabled_ && nowMs < Deadline())) return;
  toChild.push_back(char(kEsc));
  s_ = HotKeyState{};
}

size_t HotKeyFilter::Feed(const uint8_t* data, size_t n, int64_t nowMs, std::string& toChild, bool* hotKey) {
  *hotKey = false;
  if (!enabled_) {
    Expire(nowMs, toChild);
    // Disabled: the whole buffer passes, after any ESC held from before.
    toChild.append(reinterpret_cast<const char*>(data), n);
    return n;
  }
  for (size_t i = 0; i < n; ++i) {
    if (Byte(data[i], nowMs, toChild)) {
      *hotKey = true;
      // Bytes after the hot key are left unused; the return value tells the caller where they
      // begin.
      return i + 1;
    }
  }
  return n;
}

bool HotKeyFilter::Byte(uint8_t b, int64_t nowMs, std::string& toChild) {
  using Mode = HotKeyState::Mode;
  switch (s_.mode) {
    case Mode::kEscape:
      s_.mode = Mode::kGround;
      // ESC '=' is the hot key, and neither byte reaches the child.
      if (b == '=') return true;
      toChild.push_back(char(kEsc));
      return Byte(b, nowMs, toChild);  // ESC ESC holds the second one
    case Mode::kUtf8:
      if (b >= 0x80 && b <= 0xBF) {
        toChild.push_back(char(b));
        // E.g. lead byte 0xE2 sets utf8Need to 2, and the second continuation byte brings the mode
        // back to ground.
        if (--s_.utf8Need == 0) s_.mode = Mode::kGround;
        return false;
      }
      s_.mode = Mode::kGround;  // a broken character: the byte starts afresh
      return Byte(b, nowMs, toChild);
    case Mode::kGround:
      break;
  }
  if (b == kEsc) {
    s_.mode = Mode::kEscape;
    s_.escAtMs = nowMs;
    return false;
  }
  // Only reached in ground mode, so 0xBD as a continuation byte was already passed on above.
  if (b == kMetaEquals) return true;
  if (utf8_ && Utf8Need(b) > 0) {
    s_.mode = Mode::kUtf8;
    s_.utf8Need = Utf8Need(b);
  }
  toChild.push_back(char(b));
  return false;
}

}  // namespace kit::resident
