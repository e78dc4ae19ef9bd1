/*
 * Turns the bytes a terminal sends into PC key events. A state machine in s_ steps from ground
 * through Esc, CSI, SS3, the linux console's function-key prefix and UTF-8 continuation, and hands
 * each finished key to the sink. An Esc followed by an ordinary key makes that key an Alt key
 * through altNext and AltKeyOf. A lone Esc looks like the start of a sequence, so Feed stamps each
 * byte's time, and Expire settles any unfinished sequence as keys typed by hand once Deadline has
 * passed.
 */
#include "kit/input/key_decoder.hh"

#include "kit/display/cp437.hh"
#include "kit/log/log.hh"
#include "kit/text/ascii.hh"

namespace kit {

namespace {

using Mode = KeyDecoderState::Mode;

constexpr uint8_t kEsc = 0x1B;

// The ECMA-48 byte classes of a control sequence: final, parameter and intermediate.
bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsParam(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }

// Arrows and the keys around them by their CSI/SS3 final; 0 when the final is none of them.
uint8_t CursorKeyScan(uint8_t final) {
  switch (final) {
    case 'A': case 'a': return scan::kUp;
    case 'B': case 'b': return scan::kDown;
    case 'C': case 'c': return scan::kRight;
    case 'D': case 'd': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    default: return 0;
  }
}

// Keys sent as CSI n ~ (xterm, linux console, rxvt): by n.
uint8_t TildeKeyScan(int n) {
  switch (n) {
    case 1: case 7: return scan::kHome;
    case 2: return scan::kIns;
    case 3: return scan::kDel;
    case 4: case 8: return scan::kEnd;
    case 5: return scan::kPgUp;
    case 6: return scan::kPgDn;
    case 23: return scan::kF11;
    case 24: return scan::kF12;
    default: break;
  }
  // Numbers 16 and 22 are skipped: 11..15 give F1..F5 and 17..21 give F6..F10; e.g. 19 gives kF1 +
  // 5 + 2, F8.
  if (n >= 11 && n <= 15) return uint8_t(scan::kF1 + n - 11);
  if (n >= 17 && n <= 21) return uint8_t(scan::kF1 + 5 + n - 17);
  return 0;
}

}  // namespace

KeyEvent AltKeyOf(uint8_t ch, bool* ok) {
  *ok = true;
  if (IsLetter(ch)) return Extended(scan::OfLetter(char(ch)), true);
  if (ch >= '1' && ch <= '9') return Extended(uint8_t(scan::kAlt1 + ch - '1'), true);
  // 0 follows 9, as on the keyboard row.
  if (ch == '0') return Extended(uint8_t(scan::kAlt1 + 9), true);
  // Shifted symbols of the US layout, as the key they sit on.
  static constexpr char kShiftedDigits[] = "!@#$%^&*()";
  for (int i = 0; i < 10; ++i)
    if (ch == uint8_t(kShiftedDigits[i])) return Extended(uint8_t(scan::kAlt1 + i), true);
  struct Pair {
    char a, b;
    uint8_t scan;
  };
  static constexpr Pair kSymbols[] = {{'-', '_', 130}, {'=', '+', scan::kAltEquals}, {'[', '{', 26}, {']', '}', 27},
                                      {';', ':', 39},  {'\'', '"', 40},                {'`', '~', 41}, {'\\', '|', 43},
                                      {',', '<', 51},  {'.', '>', 52},                 {'/', '?', 53}};
  for (const Pair& p : kSymbols)
    if (ch == uint8_t(p.a) || ch == uint8_t(p.b)) return Extended(p.scan, true);
  switch (ch) {
    case 13: return Extended(28, true);
    case 9: return Extended(165, true);
    case 8: case 127: return Extended(14, true);
    case kEsc: return Extended(1, true);
    case ' ': return KeyEvent{' ', 57, true};
    default: break;
  }
  *ok = false;
  return KeyEvent{};
}

KeyDecoder::KeyDecoder(Sink sink, bool utf8, int escapeDelayMs)
    : sink_(std::move(sink)), utf8_(utf8), delayMs_(escapeDelayMs) {}

void KeyDecoder::Reset() {
  int64_t last = s_.lastByteMs;
  s_ = KeyDecoderState{};
  // lastByteMs survives the Reset, so a sequence that goes on after it (Esc then '[') keeps its
  // deadline.
  s_.lastByteMs = last;
}

// E.g. a lone Esc fed at 1000 ms with a 50 ms delay gives 1050; in ground there is none (-1).
int64_t KeyDecoder::Deadline() const { return s_.mode == Mode::kGround ? -1 : s_.lastByteMs + delayMs_; }

void KeyDecoder::Feed(const uint8_t* data, size_t n, int64_t nowMs) {
  // Expire runs before the new bytes, so a byte that comes late starts fresh rather than
  // completing an expired sequence.
  Expire(nowMs);
  for (size_t i = 0; i < n; ++i) {
    // Every byte restarts the delay, so a sequence split across reads stays open while its pieces
    // keep coming.
    s_.lastByteMs = nowMs;
    Byte(data[i]);
  }
}

void KeyDecoder::Expire(int64_t nowMs) {
  if (s_.mode == Mode::kGround || nowMs < Deadline()) return;
  // The state is copied and cleared before emitting, since Emit and Meta work on the cleared
  // state.
  KeyDecoderState was = s_;
  Reset();
  bool ok;
  switch (was.mode) {
    case Mode::kEscape:
      Emit(Plain(kEsc));
      // Esc Esc and then nothing gives two Esc keys.
      if (was.escTwice) Emit(Plain(kEsc));
      break;
    case Mode::kCsi:
    case Mode::kSs3:
      // "ESC [" or "ESC O" and nothing more: the user typed Alt-[ or Alt-O.
      if (was.hasParams) break;
      // An Esc pending before the bracket goes out first; e.g. Esc Esc [ then silence gives Esc,
      // then Alt-[.
      if (was.escTwice) Emit(Plain(kEsc));
      Emit(AltKeyOf(was.mode == Mode::kCsi ? '[' : 'O', &ok));
      break;
    case Mode::kUtf8:
      // A lead byte alone was a key with the meta bit.
      if (was.utf8Have == 0) {
        // An Esc that came before the lead byte is handed back to Meta through altNext.
        s_.altNext = was.altNext;
        Meta(was.utf8Lead);
      }
      break;
    default:
      break;
  }
}

void KeyDecoder::Byte(uint8_t b) {
  switch (s_.mode) {
    case Mode::kGround: Ground(b); break;
    case Mode::kEscape: Escape(b); break;
    case Mode::kCsi: Csi(b); break;
    case Mode::kSs3: Ss3(b); break;
    case Mode::kConsoleFn: ConsoleFn(b); break;
    case Mode::kUtf8: Utf8(b); break;
  }
}

void KeyDecoder::Key(const KeyEvent& e) {
  if (!s_.altNext) {
    Emit(e);
    return;
  }
  s_.altNext = false;
  if (e.ch == 0) {  // an extended key keeps its own code
    Emit(e);
    return;
  }
  bool ok;
  // E.g. Esc then 'x' gives AltKeyOf('x'); a character with no Alt form is dropped.
  KeyEvent alt = AltKeyOf(e.ch, &ok);
  if (ok) Emit(alt);
}

void KeyDecoder::Meta(uint8_t b) {
  if (s_.altNext) {  // ESC and a meta key: nothing a PC could type
    s_.altNext = false;
    return;
  }
  bool ok;
  // The high bit is stripped: Alt-x sent as 0xF8 is read as 'x'.
  KeyEvent e = AltKeyOf(b & 0x7F, &ok);
  if (ok) Emit(e);
}

void KeyDecoder::Ground(uint8_t b) {
  if (b == kEsc) {
    s_.mode = Mode::kEscape;
    s_.escTwice = false;
  } else if (b >= 0x20 && b < 0x7F) {
    Key(Plain(b));
  } else if (b == 127 || b == 8) {
    Key(Plain(8));
  } else if (b == 0) {
    Key(Extended(3));  // Ctrl-@
  } else if (b < 0x20) {
    Key(Plain(b));
  } else if (b == 0x9B) {  // 8-bit CSI and SS3
    s_.mode = Mode::kCsi;
  } else if (b == 0x8F) {
    s_.mode = Mode::kSs3;
  } else if (utf8_ && b >= 0xC2 && b <= 0xF4) {
    StartUtf8(b);
  } else {
    Meta(b);
  }
}

void KeyDecoder::Escape(uint8_t b) {
  if (b == kEsc) {
    if (s_.escTwice) Emit(Plain(kEsc));  // the oldest of three goes out as Esc
    s_.escTwice = true;
    return;
  }
  if (b == '[' || b == 'O') {
    // escTwice survives the Reset: Csi reads it to rule out the console prefix, and Expire reads
    // it to emit the extra Esc.
    bool escTwice = s_.escTwice;
    Reset();
    s_.escTwice = escTwice;
    s_.mode = b == '[' ? Mode::kCsi : Mode::kSs3;
    return;
  }
  // Any other byte: a second pending Esc goes out alone, and the byte is read again in ground with
  // altNext set, so Esc 'a' gives Alt-A.
  if (s_.escTwice) Emit(Plain(kEsc));
  Reset();
  s_.altNext = true;
  Ground(b);
}

void KeyDecoder::Param(uint8_t b) {
  s_.hasParams = true;
  if (IsDigit(b) && !s_.firstDone) {
    // Only the first number is built, from -1 (no digit yet) and capped; e.g. ESC [ 1 5 ~ gives 1,
    // then 15, which is F5.
    int v = (s_.firstParam < 0 ? 0 : s_.firstParam * 10) + (b - '0');
    s_.firstParam = v < KeyDecoderState::kMaxParamValue ? v : KeyDecoderState::kMaxParamValue;
    return;
  }
  s_.firstDone = true;
  // '<' to '?' mark a private sequence, which is no key.
  if (b >= '<' && b <= '?') s_.csiUnknown = true;
  if (b == ';' || b == ':') {
    // Separators beyond the limit make the sequence unknown instead of overflowing the count.
    if (s_.separators + 1 < KeyDecoderState::kMaxParams) ++s_.separators;
    else s_.csiUnknown = true;
  }
}

void KeyDecoder::Csi(uint8_t b) {
  // ESC [ [ with no parameters and no second Esc is the linux console's prefix for F1..F5.
  if (!s_.hasParams && b == '[' && !s_.escTwice) {
    s_.mode = Mode::kConsoleFn;
    return;
  }
  if (b == '$' && s_.hasParams) {
    CsiFinal(b);  // rxvt: Shift + key
  } else if (IsParam(b) || IsIntermediate(b)) {
    Param(b);
  } else if (IsFinal(b)) {
    CsiFinal(b);
  } else {
    // Broken off by a control or another ESC: drop what came so far, take the byte afresh.
    Reset();
    Ground(b);
  }
}

void KeyDecoder::CsiFinal(uint8_t final) {
  bool unknown = s_.csiUnknown;
  // Read before Reset clears them.
  int n = s_.firstParam;
  Reset();
  uint8_t sc = 0;
  if (!unknown) {  // a private sequence, or one with too many parameters, is no key
    if (uint8_t c = CursorKeyScan(final)) sc = c;
    else if (final == 'Z') sc = 15;  // Shift-Tab
    else if (final >= 'P' && final <= 'S' && n <= 1) sc = uint8_t(scan::kF1 + final - 'P');
    else if (final == '~' || final == '$' || final == '^' || final == '@') sc = TildeKeyScan(n);
  }
  if (sc) Key(Extended(sc));
  else LogEvent("keyboard: CSI sequence ending in '%c' (first number %d) is no key; dropped", final, n);
}

void KeyDecoder::Ss3(uint8_t b) {
  if (IsParam(b)) {
    Param(b);
    return;
  }
  // A byte that is neither parameter nor final breaks the sequence and is read again in ground.
  if (!IsFinal(b)) {
    Reset();
    Ground(b);
    return;
  }
  Reset();
  // Indexed by final - 'j': 'j' gives '*', 'p' gives '0', 'y' gives '9'.
  static constexpr char kKeypad[] = "*+,-./0123456789";  // SS3 j .. y
  if (uint8_t sc = CursorKeyScan(b)) Key(Extended(sc));
  else if (b >= 'P' && b <= 'S') Key(Extended(uint8_t(scan::kF1 + b - 'P')));
  else if (b == 'M') Key(Plain(13));
  else if (b == 'X') Key(Plain('='));
  else if (b >= 'j' && b <= 'y') Key(Plain(uint8_t(kKeypad[b - 'j'])));
}

void KeyDecoder::ConsoleFn(uint8_t b) {
  if (!IsFinal(b)) {
    Reset();
    Ground(b);
    return;
  }
  Reset();
  if (b >= 'A' && b <= 'E') Key(Extended(uint8_t(scan::kF1 + b - 'A')));  // linux console F1..F5
}

void KeyDecoder::StartUtf8(uint8_t lead) {
  s_.mode = Mode::kUtf8;
  s_.utf8Lead = lead;
  s_.utf8Have = 0;
  // The lead keeps 5, 4 or 3 payload bits for sequences of 2, 3 or 4 bytes.
  if (lead < 0xE0) {
    s_.utf8Need = 1;
    s_.codePoint = lead & 0x1F;
  } else if (lead < 0xF0) {
    s_.utf8Need = 2;
    s_.codePoint = lead & 0x0F;
  } else {
    s_.utf8Need = 3;
    s_.codePoint = lead & 0x07;
  }
}

void KeyDecoder::Utf8(uint8_t b) {
  bool alt = s_.altNext;
  // A byte that is not a continuation ends the character early: a lead alone was a meta key, a
  // partial character is dropped, and the byte is decoded afresh.
  if ((b & 0xC0) != 0x80) {
    uint8_t lead = s_.utf8Lead;
    bool leadAlone = s_.utf8Have == 0;
    Reset();
    if (leadAlone) {
      s_.altNext = alt;
      Meta(lead);
    }
    Byte(b);
    return;
  }
  // E.g. C3 A9: the lead gives 0x03, and (0x03 << 6) | 0x29 = 0xE9.
  s_.codePoint = (s_.codePoint << 6) | (b & 0x3F);
  if (++s_.utf8Have < s_.utf8Need) return;
  char32_t cp = s_.codePoint;
  Reset();
  // Only characters the PC set shows above ASCII: a typed smiley must not become Ctrl-A.
  int c = cp >= 0x80 ? UnicodeToCp437(cp) : -1;
  // Code points below 0x80, and those the PC set cannot show (a result below 0x80), are dropped.
  if (c >= 0x80) {
    s_.altNext = alt;
    // Sent as a plain character with scan code 0, with any Alt from an Esc before the character
    // restored first.
    Key(KeyEvent{uint8_t(c), 0, false});
  }
}

}  // namespace kit
