/*
 * Feeds terminal byte sequences to KeyDecoder and compares the KeyEvents it emits against one
 * shared table: plain keys, CSI and SS3 function and cursor keys with or without modifiers, and
 * Alt by ESC prefix or by the high bit. It also covers UTF-8 mapped to the DOS character set and
 * malformed or overlong sequences being swallowed. The table runs once in a single read and once a
 * byte per read. Feed stamps the time in milliseconds, and Expire lets a pending ESC or lead byte
 * resolve once its delay has passed.
 */
#include "kit/input/key_decoder.hh"

#include <gtest/gtest.h>

#include <vector>

namespace kit {
namespace {

// keys is declared before decoder, so it exists before the decoder's callback can push into it.
struct Decoded {
  std::vector<KeyEvent> keys;
  KeyDecoder decoder{[this](const KeyEvent& e) { keys.push_back(e); }};
};

// Renders events as text so that a whole mismatched sequence prints readably in one EXPECT.
std::string Show(const std::vector<KeyEvent>& keys) {
  std::string s;
  for (const KeyEvent& k : keys)
    s += "{" + std::to_string(k.ch) + "," + std::to_string(k.scan) + (k.alt ? ",alt" : "") + "} ";
  return s;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<KeyEvent> keys;
  bool waitAfter = false;  // let the escape delay pass at the end
};

KeyEvent Alt(uint8_t sc) { return Extended(sc, true); }
// A bare character with scan code 0 and no Alt, used for the converted UTF-8 characters.
KeyEvent Ch(uint8_t c) { return KeyEvent{c, 0, false}; }

// Built once and shared by both table-driven tests.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"letters and digits", "aZ5 ~", {Plain('a'), Plain('Z'), Plain('5'), Plain(' '), Plain('~')}},
      {"enter, tab, both backspaces", "\r\t\x7f\x08", {Plain(13), Plain(9), Plain(8), Plain(8)}},
      {"raw-mode control keys", "\x03\x13\x11\x1a\x19",
       {Plain(3), Plain(19), Plain(17), Plain(26), Plain(25)}},
      {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS",
       {Extended(59), Extended(60), Extended(61), Extended(62)}},
      {"vt220 F1-F12", "\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
       {Extended(59), Extended(63), Extended(64), Extended(68), Extended(133), Extended(134)}},
      {"linux console F1 and F5", "\x1b[[A\x1b[[E", {Extended(59), Extended(63)}},
      {"modified function keys", "\x1b[1;2P\x1bO5Q\x1b[15;3~", {Extended(59), Extended(60), Extended(63)}},
      {"arrows, CSI and SS3", "\x1b[A\x1bOB\x1b[C\x1bOD", {Extended(72), Extended(80), Extended(77), Extended(75)}},
      {"modified arrows", "\x1b[1;5A\x1b[1;3D\x1bOa", {Extended(72), Extended(75), Extended(72)}},
      {"home and end, every form", "\x1b[H\x1bOH\x1b[1~\x1b[7~\x1b[F\x1bOF\x1b[4~\x1b[8~",
       {Extended(71), Extended(71), Extended(71), Extended(71), Extended(79), Extended(79), Extended(79),
        Extended(79)}},
      {"paging and editing keys", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~\x1b[3;5~\x1b[2$\x1b[6^",
       {Extended(73), Extended(81), Extended(82), Extended(83), Extended(83), Extended(82), Extended(81)}},
      {"shift-tab", "\x1b[Z", {Extended(15)}},
      {"Alt-letters by ESC", "\x1bx\x1bQ", {AltLetter('x'), AltLetter('q')}},
      {"Alt-digits", "\x1b" "1\x1b" "0\x1b!", {Alt(120), Alt(129), Alt(120)}},
      {"Alt-= and its shifted form", "\x1b=\x1b+", {Alt(131), Alt(131)}},
      {"other Alt keys", "\x1b-\x1b;\x1b ", {Alt(130), Alt(39), KeyEvent{' ', 57, true}}},
      {"Alt-Enter, Alt-Backspace", "\x1b\r\x1b\x7f", {Alt(28), Alt(14)}},
      {"meta bit", "\xbd\xb1", {Alt(131), Alt(120)}},
      {"meta letter resolved by time", "\xe1", {AltLetter('a')}, true},
      {"meta letter followed by a key", "\xe1z", {AltLetter('a'), Plain('z')}},
      {"lone Esc", "\x1b", {Plain(27)}, true},
      {"two Escs", "\x1b\x1b", {Plain(27), Plain(27)}, true},
      {"ESC [ alone is Alt-[", "\x1b[", {Alt(26)}, true},
      {"ESC O alone is Alt-O", "\x1bO", {AltLetter('O')}, true},
      {"Alt-prefixed arrow", "\x1b\x1b[A", {Extended(72)}},
      {"Escs then Alt-letter", "\x1b\x1b\x1bk", {Plain(27), Plain(27), AltLetter('k')}},
      {"UTF-8 with a CP437 glyph", "\xc3\xa9\xc3\xbc\xc3\x9f", {Ch(0x82), Ch(0x81), Ch(0xE1)}},
      {"UTF-8 without one is dropped", "\xe2\x82\xac" "a", {Plain('a')}},
      {"picture glyphs never become controls", "\xe2\x98\xba\xe2\x8c\x82" "b", {Plain('b')}},
      {"unknown sequences are swallowed whole",
       "\x1b[?1;2c\x1b[200~\x1b[99X\x1b[24;80R\x1b[<0;1;1M\x1bOz\x1b[[Z" "a", {Plain('a')}},
      {"a control breaks a sequence off", "\x1b[1\r", {Plain(13)}},
      // 4294967298 read into an int wraps to 2, Ins: a number that long is no key at all.
      {"overlong parameter", "\x1b[4294967298~\x1b[99999999999999999999999~a", {Plain('a')}},
      {"leading zeros are no overlong number", "\x1b[000000000000000000000003~", {Extended(83)}},
      {"too many parameters", "\x1b[1;1;1;1;5A\x1b[1;1;1;5A", {Extended(72)}},
      {"an endless sequence ends at its final byte", "\x1b[" + std::string(100000, '7') + ";5~b", {Plain('b')}},
      {"keys around a sequence", "ab\x1b[Ac", {Plain('a'), Plain('b'), Extended(72), Plain('c')}},
  };
  return cases;
}

TEST(KeyDecoder, DecodesEachCase) {
  for (const Case& c : Cases()) {
    Decoded d;
    // All bytes arrive at time 1000. waitAfter cases then expire at 1060, beyond the delay.
    d.decoder.Feed(c.bytes, 1000);
    if (c.waitAfter) d.decoder.Expire(1000 + 60);
    EXPECT_EQ(Show(d.keys), Show(c.keys)) << c.name;
    // -1 means nothing is pending, which must hold in every case, including those settled only by
    // the wait.
    EXPECT_EQ(d.decoder.Deadline(), -1) << c.name;
  }
}

TEST(KeyDecoder, SameKeysWhenEveryByteArrivesInItsOwnRead) {
  for (const Case& c : Cases()) {
    Decoded d;
    int64_t t = 1000;
    // Each byte comes one millisecond after the last, well inside the escape delay, so splitting
    // must yield the same keys.
    for (char b : c.bytes) d.decoder.Feed(std::string(1, b), t++);
    if (c.waitAfter) d.decoder.Expire(t + 60);
    EXPECT_EQ(Show(d.keys), Show(c.keys)) << c.name;
  }
}

// A lone ESC at time 0 sets a deadline of 50, and expiring at 49 must still decide nothing.
TEST(KeyDecoder, EscFollowedLateByALetterIsTwoKeys) {
  Decoded d;
  d.decoder.Feed("\x1b", 0);
  EXPECT_EQ(d.decoder.Deadline(), 50);
  d.decoder.Expire(49);
  EXPECT_TRUE(d.keys.empty());
  d.decoder.Feed("x", 80);  // the host did not wake in time: the late byte settles it
  EXPECT_EQ(Show(d.keys), Show({Plain(27), Plain('x')}));
}

TEST(KeyDecoder, HighBytesAreMetaKeysOutsideUtf8) {
  std::vector<KeyEvent> keys;
  // The second argument turns UTF-8 off, so each high byte decodes at once as a meta key and no
  // deadline stays pending.
  KeyDecoder d([&](const KeyEvent& e) { keys.push_back(e); }, false);
  d.Feed("\xe1\xe9\xbd", 0);
  EXPECT_EQ(Show(keys), Show({AltLetter('a'), AltLetter('i'), Alt(131)}));
  EXPECT_EQ(d.Deadline(), -1);
}

}  // namespace
}  // namespace kit
