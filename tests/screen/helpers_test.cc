/*
 * Tests the screen helpers on a headless app: writing and colouring cells, the cursor and screen
 * stacks, timed status messages and boxes, key checks, warning tones, and file checks in a scratch
 * directory. Each fixture test sets the colour scheme first. It then reads the kit's cells back
 * through HeadlessApp to check their text and attributes.
 */
#include <gtest/gtest.h>

#include "screen/helpers.hh"
#include "screen/keys.hh"
#include "support/headless_app.hh"

using namespace quorel;
using testing_support::HeadlessApp;

class HelpersTest : public ::testing::Test {
 protected:
  HeadlessApp h;
  App& app = h.app;
  void SetUp() override { SetColourScheme(app); }
  // Counts the cells in columns 1 to 80 of the row whose attribute equals attr.
  int CountAttr(int row, uint8_t attr) {
    int n = 0;
    for (int c = 1; c <= 80; ++c) n += h.AttrAt(c, row) == attr;
    return n;
  }
};

TEST_F(HelpersTest, WriteAtKeepsColoursForZeroZeroAndWraps) {
  app.screen.ClearScreen(0x17);
  // The text starts at column 78, so "abc" fills columns 78 to 80 and "de" goes on at column 1 of
  // row 4. Colours 0, 0 leave the 0x17 attribute in place.
  WriteAt(app, 3, 78, "abcde", 0, 0);
  EXPECT_EQ(h.Text(78, 3, 3), "abc");
  EXPECT_EQ(h.Text(1, 4, 2), "de");
  EXPECT_EQ(h.AttrAt(78, 3), 0x17);
  WriteAt(app, 25, 79, "xyz", 4, 15);  // cut at the end of the screen
  EXPECT_EQ(h.Text(79, 25, 2), "xy");
  EXPECT_EQ(h.AttrAt(79, 25), kit::Attr(4, 15));
}

TEST_F(HelpersTest, ColourAreaAndItsWindowTwin) {
  ColourArea(app, 11, 3, 11, 13, 0, 15);
  // Columns 3 to 13 inclusive make 11 cells.
  EXPECT_EQ(CountAttr(11, kit::Attr(0, 15)), 11);
  ColourAreaInWindow(app, 12, 3, 12, 13, 0, 15);
  // The same corners give one cell fewer here than with ColourArea.
  EXPECT_EQ(CountAttr(12, kit::Attr(0, 15)), 10);
  ColourArea(app, 14, 1, 13, 80, 0, 15);  // row2 < row1: nothing
  EXPECT_EQ(CountAttr(13, kit::Attr(0, 15)), 0);
}

TEST_F(HelpersTest, CursorStackOverwritesTopAtSeventeen) {
  // Push i with shape start i; the seventeenth push overwrites the sixteenth.
  for (int i = 1; i <= 17; ++i) {
    app.screen.SetCursorShape(kit::CursorShape{uint8_t(i), 20});
    app.screen.SetCursorVisible(true);
    PushCursorState(app);
  }
  std::vector<int> seen;
  for (int i = 1; i <= 17; ++i) {
    // The shape is zeroed before each pop, so the value read afterwards comes from the pop. The
    // seventeenth pop finds the stack empty and leaves the zeroed shape, which gives the trailing
    // 0.
    app.screen.SetCursorShape(kit::CursorShape{0, 0});
    PopCursorState(app);
    seen.push_back(app.screen.GetCursorShape().start);
  }
  std::vector<int> want = {17, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  EXPECT_EQ(seen, want);
}

TEST_F(HelpersTest, ScreenStackRestoresAndPopOnEmptyResetsWindow) {
  WriteAt(app, 1, 1, "before", 7, 0);
  PushScreen(app);
  WriteAt(app, 1, 1, "after!", 7, 0);
  app.screen.SetTextWindow(kit::Rect{5, 5, 10, 10});
  PopScreen(app);
  EXPECT_EQ(h.Text(1, 1, 6), "before");
  // Popping restores the saved text and also sets the text window back to an empty Rect.
  EXPECT_EQ(app.screen.TextWindow(), kit::Rect{});
  app.screen.SetTextWindow(kit::Rect{5, 5, 10, 10});
  // The stack is empty now, and the window is still reset.
  PopScreen(app);
  EXPECT_EQ(app.screen.TextWindow(), kit::Rect{});
}

TEST_F(HelpersTest, StatusMessageStaysWithZeroTicksAndGoesAtAKey) {
  // With zero ticks and false, the message stays on row 25 until something else clears it.
  StatusMessage(app, "Hello", 0, false);
  EXPECT_NE(h.Row(25).find("Hello"), std::string::npos);
  EXPECT_EQ(h.AttrAt(1, 25), kit::Attr(4, 15));
  app.screen.ClearScreen(0x07);
  bool shown = false;
  // The idle hook runs while StatusMessage waits, so it is the only point at which "Bye" can be
  // seen before the message is cleared.
  h.kit.vhost().onIdle = [&] { shown |= h.Row(25).find("Bye") != std::string::npos; };
  h.kit.Type("k", 300);
  int64_t t0 = h.kit.vhost().Millis();
  StatusMessage(app, "Bye", 18, true);
  EXPECT_TRUE(shown);
  EXPECT_LT(h.kit.vhost().Millis() - t0, 500);  // ended by the key
  EXPECT_EQ(h.Row(25), std::string(80, ' '));
  EXPECT_FALSE(app.keyboard.KeyPressed());  // and the key was discarded
}

TEST_F(HelpersTest, BoxesAndWaitsLeaveTheirKey) {
  h.kit.Type("z", 100);
  // AlertBox returns at the key but leaves it in the buffer for the caller.
  AlertBox(app, 14, "Careful");
  ASSERT_TRUE(app.keyboard.KeyPressed());
  EXPECT_EQ(app.keyboard.ReadKey(), 'z');
  h.kit.Type("y", 100);
  // A key typed during the wait ends it early, and true is returned without reading the key.
  EXPECT_TRUE(WaitTicksOrKey(app, 72));
  EXPECT_EQ(app.keyboard.ReadKey(), 'y');
  // With no key pending, the five ticks run out and the result is false.
  EXPECT_FALSE(WaitTicksOrKey(app, 5));
}

TEST_F(HelpersTest, AlertBoxIsCentredOnColumnForty) {
  bool checked = false;
  // The box is on screen only while AlertBox waits, so it is checked at the first idle step; later
  // steps return at once.
  h.kit.vhost().onIdle = [&] {
    if (checked) return;
    checked = true;
    // "Careful" is 7 long: h = 4, interior 36..44, border at 35 and 45.
    EXPECT_EQ(h.Text(36, 14, 8), " Careful");
    EXPECT_EQ(app.screen.Get(35, 14).ch, 0xBA);
    EXPECT_EQ(app.screen.Get(45, 14).ch, 0xBA);
    EXPECT_EQ(h.AttrAt(37, 14), kit::Attr(14, 1));
  };
  AlertBox(app, 14, "Careful");
  EXPECT_TRUE(checked);
  // Row 14 is blank again once the box closes.
  EXPECT_EQ(h.Row(14), std::string(80, ' '));
}

TEST_F(HelpersTest, EscapePressedConsumesUntilEsc) {
  h.kit.Keys({kit::Plain('a'), kit::Extended(kit::scan::kF1), kit::Plain(27), kit::Plain('b')});
  app.host.Service();
  // Every pending key is read, including the 'b' after Esc, and true comes back because one of
  // them was Esc.
  EXPECT_TRUE(EscapePressed(app));
  EXPECT_FALSE(app.keyboard.KeyPressed());
  h.kit.Type("ab");
  app.host.Service();
  // Without an Esc the keys are still all consumed, and the result is false.
  EXPECT_FALSE(EscapePressed(app));
  EXPECT_FALSE(app.keyboard.KeyPressed());
}

TEST_F(HelpersTest, WarningToneFollowsTheToneSettings) {
  WarningTone(app);
  LoudTone(app);
  WarningTone(app);
  std::vector<int> hz;
  for (auto& e : h.kit.tones().events) hz.push_back(e.hz);
  // Each tone is three frequencies and a closing 0. After LoudTone the same call plays 3000, 2000,
  // 3000 instead of 4200, 3200, 4200.
  EXPECT_EQ(hz, (std::vector<int>{4200, 3200, 4200, 0, 3000, 2000, 3000, 0}));
}

TEST(FileHelpers, ExistsAndCompressedMark) {
  testing_support::ScratchDir dir;
  dir.Write("Plain.TXT", "hello world, this is long enough");
  std::string marked = "abcdef";
  // The mark bytes follow six plain bytes and are followed by more text.
  marked += std::string("\xFC\xAB\x0E\x9D\xE1\xE4", 6);
  marked += "rest";
  dir.Write("packed.bin", marked);
  dir.Write("short.bin", std::string(11, '\xFC'));
  // FileExists ignores case and accepts wildcard patterns such as "*.BIN".
  EXPECT_TRUE(FileExists("PLAIN.TXT"));
  EXPECT_TRUE(FileExists("*.BIN"));
  EXPECT_FALSE(FileExists("none.txt"));
  EXPECT_FALSE(IsCompressedFile("plain.txt"));
  // short.bin and a file that is not there both give false rather than an error.
  EXPECT_FALSE(IsCompressedFile("short.bin"));
  EXPECT_FALSE(IsCompressedFile("missing.bin"));
  EXPECT_TRUE(IsCompressedFile("PACKED.BIN"));
  // A read-only marked file can still be read, and stays read-only.
  ASSERT_EQ(kit::dos::SetAttr("packed.bin", kit::dos::kReadOnly), 0);
  EXPECT_TRUE(IsCompressedFile("packed.bin"));
  uint8_t attr = 0;
  ASSERT_EQ(kit::dos::GetAttr("packed.bin", attr), 0);
  EXPECT_TRUE(attr & kit::dos::kReadOnly);
}
