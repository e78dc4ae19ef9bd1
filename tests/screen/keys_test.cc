/*
 * Tests the key readers: menu codes from plain, Alt and extended keys, field and terminal keys,
 * and the yes/no question. It also drives the one-line text and number editors from a table of
 * cases, and checks password entry. Keys are queued on the headless kit before each reader is
 * called.
 */
#include <gtest/gtest.h>

#include "screen/helpers.hh"
#include "screen/keys.hh"
#include "support/headless_app.hh"

using namespace quorel;
using testing_support::HeadlessApp;
using kit::AltLetter;
using kit::Extended;
using kit::Plain;

class KeysTest : public ::testing::Test {
 protected:
  HeadlessApp h;
  App& app = h.app;
  void SetUp() override { SetColourScheme(app); }
  void Keys(std::vector<kit::KeyEvent> k) { h.kit.Keys(k); }
};

TEST_F(KeysTest, MenuKeyCodes) {
  struct Case {
    kit::KeyEvent in;
    uint8_t menu;
  };
  // Letters come back upper-cased. Alt letters count from 128 by alphabet position: 'L' is the
  // 12th letter, and 127 + 12 = 139. Extended scans 59, 68 and 71 add 127 (59 gives 186), other
  // extended keys have their own codes, and keys with no menu meaning give 0.
  const Case cases[] = {
      {Plain('a'), 'A'},
      {Plain('7'), '7'},
      {Plain(13), 13},
      {Plain(27), 27},
      {AltLetter('A'), 128},
      {AltLetter('L'), 139},
      {AltLetter('Q'), 144},
      {AltLetter('Z'), 153},
      {Extended(59), 186},
      {Extended(68), 195},
      {Extended(71), 198},
      {Extended(80), 199},
      {Extended(73), 200},
      {Extended(79), 206},
      {Extended(72), 207},
      {Extended(81), 208},
      {Extended(75), 234},
      {Extended(77), 236},
      {Extended(kit::scan::kAlt1, true), 0},   // Alt-1
      {Extended(kit::scan::kF11), 0},         // F11
      {Extended(kit::scan::kDel), 0},
  };
  for (const Case& c : cases) {
    Keys({c.in});
    EXPECT_EQ(ReadMenuKey(app), c.menu) << int(c.in.ch) << "/" << int(c.in.scan);
  }
}

TEST_F(KeysTest, FieldAndTerminalKeys) {
  Keys({Plain('a'), Extended(kit::scan::kDel), AltLetter('X'), Extended(kit::scan::kUp)});
  EXPECT_EQ(ReadFieldKey(app), 'a');
  // Del and an Alt letter both read as 27 in a field.
  EXPECT_EQ(ReadFieldKey(app), 27);
  EXPECT_EQ(ReadFieldKey(app), 27);
  EXPECT_EQ(ReadFieldKey(app), key::kUp);
  Keys({Plain('x'), AltLetter('X'), Extended(kit::scan::kAltEquals, true), Extended(kit::scan::kF1)});
  TerminalKey t = ReadTerminalKey(app);
  EXPECT_EQ(t.ch, 'x');
  EXPECT_EQ(t.code, 'x');
  t = ReadTerminalKey(app);
  // Alt-X gives 151, the same numbering as the menu codes (X is the 24th letter: 127 + 24), and ch
  // holds the letter's scan code.
  EXPECT_EQ(t.code, 151);
  EXPECT_EQ(t.ch, kit::scan::OfLetter('X'));
  t = ReadTerminalKey(app);
  EXPECT_EQ(t.code, kit::scan::kAltEquals);
  t = ReadTerminalKey(app);
  EXPECT_EQ(t.code, key::kF1);
  EXPECT_EQ(t.ch, kit::scan::kF1);
}

TEST_F(KeysTest, AskYes) {
  h.kit.Type("y", 10);  // AskYes drops what was typed before it asks
  EXPECT_TRUE(AskYes(app));
  // The answer is kept upper-cased in lastKey.
  EXPECT_EQ(app.lastKey, 'Y');
  h.kit.Type("n", 10);
  EXPECT_FALSE(AskYes(app));
}

struct EditCase {
  const char* name;
  bool number;
  int maxLen;
  std::string initial;
  std::vector<kit::KeyEvent> keys;
  std::string want;
  uint16_t lastKey;
  int tones;  // warning tones sounded
};

// Names each parameter by its case name in the test output.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class FieldEditorTest : public KeysTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(FieldEditorTest, Edits) {
  const EditCase& c = GetParam();
  app.screen.ClearScreen(0x07);
  Keys(c.keys);
  std::string got = c.number ? EditNumber(app, 5, 10, c.maxLen, c.initial) : EditText(app, 5, 10, c.maxLen, c.initial);
  EXPECT_EQ(got, c.want);
  EXPECT_EQ(app.lastKey, c.lastKey);
  int tones = 0;
  // Each tone ends with a 0 Hz event, so counting those events counts tones.
  for (auto& e : h.kit.tones().events) tones += e.hz == 0;
  EXPECT_EQ(tones, c.tones);
  // The final text is shown padded, yellow on blue.
  std::string shown = h.Text(10, 5, c.maxLen);
  EXPECT_EQ(shown.substr(0, got.size()), got);
  EXPECT_EQ(h.AttrAt(10, 5), kit::Attr(14, 1));
}

const kit::KeyEvent kEnter = Plain(13);
// As the results show, code 6 moves past the end of the text and code 4 moves one place right. So
// 6 then Backspace drops the 'c' of "abc", and 4 then 'X' overwrites the 'b' of "abcd". A
// printable first key replaces the initial text, and a letter in a number field leaves it empty.
// Del, Ins and Alt keys end the edit with lastKey 27.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldEditorTest,
    ::testing::Values(
        EditCase{"FirstKeyReplaces", true, 3, "300", {Plain('1'), kEnter}, "1", 13, 0},
        EditCase{"RightThenType", true, 3, "300", {Extended(77), Plain('1'), kEnter}, "310", 13, 0},
        EditCase{"LetterInNumberBlanks", true, 3, "300", {Plain('x'), kEnter}, "", 13, 0},
        EditCase{"ColonAndSemicolonPass", true, 4, "", {Plain(':'), Plain(';'), kEnter}, ":;", 13, 0},
        EditCase{"FullFieldTones", true, 3, "123", {Plain(6), Plain('4'), kEnter}, "123", 13, 1},
        EditCase{"LeftAtStartTones", false, 5, "ab", {Extended(75), kEnter}, "ab", 13, 1},
        EditCase{"BackspaceDeletes", false, 5, "abc", {Plain(6), Plain(8), kEnter}, "ab", 13, 0},
        EditCase{"BackspaceInside", false, 5, "abc", {Extended(77), Extended(77), Plain(8), kEnter}, "ac", 13, 0},
        EditCase{"CtrlYEmpties", false, 5, "abc", {Plain(25), Plain('z'), kEnter}, "z", 13, 0},
        EditCase{"DelEndsAsEsc", false, 5, "abc", {Extended(kit::scan::kDel)}, "abc", 27, 0},
        EditCase{"InsEndsAsEsc", false, 5, "abc", {Extended(kit::scan::kIns)}, "abc", 27, 0},
        EditCase{"AltKeyEndsAsEsc", false, 5, "abc", {AltLetter('K')}, "abc", 27, 0},
        EditCase{"UpEnds", false, 5, "abc", {Extended(72)}, "abc", key::kUp, 0},
        EditCase{"TabTones", false, 5, "abc", {Plain(9), kEnter}, "abc", 13, 1},
        EditCase{"OverwriteInside", false, 5, "abcd", {Plain(4), Plain('X'), kEnter}, "aXcd", 13, 0}),
    [](const ::testing::TestParamInfo<EditCase>& i) { return std::string(i.param.name); });

TEST_F(KeysTest, PasswordEntryKeepsEightAndEndsAfterWidthKeys) {
  app.screen.ClearScreen(0x07);
  app.screen.WriteScreen(10, 5, "****************", 0x07, kit::WriteMode::kBoth);
  h.kit.Type("abcdefghijkl\r");
  // Only the first eight of the twelve letters are kept, upper-cased, and the cells under the
  // field are put back.
  EXPECT_EQ(PasswordEntry(app, 5, 10, 16), "ABCDEFGH");
  EXPECT_EQ(app.lastKey, 13);
  EXPECT_EQ(h.Text(10, 5, 16), "****************");  // nothing echoed, cells given back
  h.kit.Type("0123456789abcdefXYZ");
  // Counting stops at the field width of 16 keys, so 'X', 'Y' and 'Z' stay in the buffer.
  EXPECT_EQ(PasswordEntry(app, 5, 10, 16), "01234567");
  EXPECT_EQ(app.lastKey, 'F');  // the sixteenth key ended it
  EXPECT_TRUE(app.keyboard.KeyPressed());
  app.keyboard.Flush();
  h.kit.Keys({Plain('q'), Extended(kit::scan::kLeft)});
  // A non-character key such as Left also ends entry.
  EXPECT_EQ(PasswordEntry(app, 5, 10, 16), "Q");
}
