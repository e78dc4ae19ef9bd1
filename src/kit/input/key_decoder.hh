// Terminal input bytes -> PC key events.
//
// The bytes are decoded here rather than by ncurses' keypad mode, because keypad
// decoding cannot tell Alt-letters (ESC + letter) from a lone Esc followed by a
// letter, and it never sees the meta bit. The decoder is a state machine whose whole
// state is one struct; it knows no terminal, only bytes and the time they came.
//
//   printable ASCII          the character (letters with their scan codes)
//   Ctrl-A..Ctrl-Z           1..26 (Ctrl-C, -S, -Q, -Z, -Y are ordinary keys: the tty is raw)
//   Enter 13, Tab 9, Backspace (127 or 8) 8
//   F1..F10, F11, F12        extended 59..68, 133, 134 (SS3, CSI ~ and linux-console forms)
//   arrows, Home, End, PgUp, PgDn, Ins, Del, Shift-Tab
//                            extended 72 80 75 77 71 79 73 81 82 83, 15; modifiers ignored
//   Alt + key                ESC + key, or the key with the meta bit (8th bit) set:
//                            letters their scan code, 1..9,0 120..129, - 130, = 131, other keys
//                            the PC's Alt form where it has one (alt = true); dropped otherwise
//   Esc                      a lone ESC once no byte follows within the escape delay
//   UTF-8 above ASCII        its CP437 byte where the PC set has the character, else dropped
//
// A sequence that is not understood is swallowed whole, however long: its parameters are
// counted and the first number read as they come, never stored. Pending bytes that can only be
// resolved by time (a lone ESC, a UTF-8 lead byte that may be a meta key) have a
// Deadline(); the host wakes up then and calls Expire().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "kit/input/keyboard.hh"

namespace kit {

struct KeyDecoderState {
  enum class Mode { kGround, kEscape, kCsi, kSs3, kConsoleFn, kUtf8 };
  // Keys carry at most a number and a modifier; anything longer is no key and is swallowed.
  static constexpr int kMaxParams = 4;
  static constexpr int kMaxParamValue = 9999;  // a longer number saturates here (no key has it)
  Mode mode = Mode::kGround;
  bool escTwice = false;    // ESC ESC seen: the second may start an Alt-prefixed sequence
  bool altNext = false;     // the next key was prefixed by ESC
  // CSI/SS3 parameters, taken apart as they come: only the first number is kept.
  bool hasParams = false;   // a parameter or intermediate byte came
  int firstParam = -1;      // the leading digits' value, -1 without any
  bool firstDone = false;   // a byte other than a digit ended the first number
  int separators = 0;       // ';' and ':' seen, up to kMaxParams
  bool csiUnknown = false;  // a private marker ('<' .. '?') or too many parameters
  uint32_t codePoint = 0;   // UTF-8 being collected
  int utf8Need = 0;         // continuation bytes still missing
  int utf8Have = 0;         // continuation bytes seen
  uint8_t utf8Lead = 0;
  int64_t lastByteMs = 0;
};

// How long a lone ESC waits for a following byte before it counts as the Esc key.
inline constexpr int kEscapeDelayMs = 50;

class KeyDecoder {
 public:
  using Sink = std::function<void(const KeyEvent&)>;
  // utf8: bytes above 127 start UTF-8 characters (else every such byte is a meta key).
  explicit KeyDecoder(Sink sink, bool utf8 = true, int escapeDelayMs = kEscapeDelayMs);

  void Feed(const uint8_t* data, size_t n, int64_t nowMs);
  void Feed(const std::string& bytes, int64_t nowMs) {
    Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nowMs);
  }
  // When pending bytes have to be resolved by Expire(); -1 when nothing is pending.
  int64_t Deadline() const;
  // Resolves pending bytes whose deadline has passed.
  void Expire(int64_t nowMs);

 private:
  void Byte(uint8_t b);
  void Ground(uint8_t b);
  void Escape(uint8_t b);
  void Csi(uint8_t b);
  void Ss3(uint8_t b);
  void ConsoleFn(uint8_t b);
  void Utf8(uint8_t b);
  void StartUtf8(uint8_t lead);
  void CsiFinal(uint8_t final);
  void Param(uint8_t b);
  void Meta(uint8_t b);
  void Key(const KeyEvent& e);     // applies a pending ESC prefix
  void Emit(const KeyEvent& e) { sink_(e); }
  void Reset();

  Sink sink_;
  bool utf8_;
  int delayMs_;
  KeyDecoderState s_;
};

// The PC's Alt form of a key given as its character (letters, digits, - = [ ] ; ' ` \ , . /,
// Enter, Tab, Backspace, Esc, blank); shifted symbols count as their unshifted key.
// ok is false when the PC has none.
KeyEvent AltKeyOf(uint8_t ch, bool* ok);

}  // namespace kit
