/*
 * Checks the TextScreen model: window borders by style and their absence at the screen edge,
 * nested windows restoring the screen when closed, and teletype output with wrapping, backspace,
 * bell and scrolling inside a text window. Coordinates are column then row, counting from 1.
 */
#include <gtest/gtest.h>

#include "kit/screen/screen.hh"

using kit::Attr;
using kit::Rect;
using kit::TextScreen;

namespace {
// Collects len characters of one row starting at column col.
std::string RowText(const TextScreen& s, int row, int col = 1, int len = 80) {
  std::string out;
  for (int c = col; c < col + len; ++c) out.push_back(char(s.Get(c, row).ch));
  return out;
}
}  // namespace

TEST(ScreenModel, WindowBordersByStyleAndEdge) {
  struct Case {
    int style;
    uint8_t tl, top, tr, left, br;
  };
  // The border lies one cell outside the rectangle, so for Rect{10,5,20,7} the corners are (9,4)
  // and (21,8). A style given as a character uses it for every border cell.
  const Case cases[] = {
      {0, 0xDA, 0xC4, 0xBF, 0xB3, 0xD9},
      {15, 0xC9, 0xCD, 0xBB, 0xBA, 0xBC},
      {2, 0xD5, 0xCD, 0xB8, 0xB3, 0xD9},   // only the top double
      {'*', '*', '*', '*', '*', '*'},
  };
  for (const Case& c : cases) {
    TextScreen s;
    s.ClearScreen(0x07);
    kit::WindowSpec layout{Rect{10, 5, 20, 7}, 6, 7, Attr(14, 1), c.style, Attr(4, 0)};
    kit::WindowId w = s.ShowWindow(layout);
    EXPECT_EQ(s.Get(9, 4).ch, c.tl);
    EXPECT_EQ(s.Get(12, 4).ch, c.top);
    EXPECT_EQ(s.Get(21, 4).ch, c.tr);
    EXPECT_EQ(s.Get(9, 6).ch, c.left);
    EXPECT_EQ(s.Get(21, 8).ch, c.br);
    EXPECT_EQ(s.Get(9, 4).attr, Attr(4, 0));
    EXPECT_EQ(s.Get(10, 5).attr, Attr(14, 1));
    s.CloseWindow(w);
    // Closing brings back what lay under the border: a blank with attribute 0x07.
    EXPECT_EQ(s.Get(9, 4), (kit::Cell{' ', 0x07}));
  }
  // Touching the screen edge: no border.
  TextScreen s;
  s.ClearScreen(0x07);
  // A window at column 1, row 1 has no room for a border, so its first cell is interior and column
  // 11 stays as cleared.
  s.ShowWindow(kit::WindowSpec{Rect{1, 1, 10, 3}, 6, 7, Attr(0, 7), 15, Attr(4, 0)});
  EXPECT_EQ(s.Get(1, 1), (kit::Cell{' ', Attr(0, 7)}));
  EXPECT_EQ(s.Get(11, 1), (kit::Cell{' ', 0x07}));
}

TEST(ScreenModel, NestedWindowsCloseBackToFront) {
  TextScreen s;
  s.ClearScreen(0x07);
  s.WriteScreen(1, 10, std::string(80, 'x'), 0x07, kit::WriteMode::kBoth);
  auto before = s.SaveAll();
  kit::WindowId a = s.ShowWindow(kit::WindowSpec{Rect{5, 9, 30, 11}, 6, 7, Attr(7, 1), 0, Attr(4, 0)});
  // The window spans columns 5 to 30, so only the first 26 characters land.
  s.WriteInWindow(1, 1, "first window text that is far too long for it", Attr(7, 1));
  EXPECT_EQ(RowText(s, 9, 5, 26), "first window text that is ");
  EXPECT_EQ(s.Get(31, 9).ch, 0xB3);  // cut at the right edge, border intact
  s.ShowWindow(kit::WindowSpec{Rect{20, 10, 40, 10}, 6, 7, Attr(0, 7), 15, Attr(4, 0)});
  s.CloseWindow(a);  // closes the one on top of it as well
  // The whole screen saved before and after must be identical.
  EXPECT_EQ(s.SaveAll(), before);
  EXPECT_EQ(s.WindowDepth(), 0);
  EXPECT_EQ(s.TextWindow(), Rect{});
}

TEST(ScreenModel, TeletypeWrapsScrollsAndRings) {
  TextScreen s;
  s.ClearScreen(0x07);
  s.SetTextWindow(Rect{1, 1, 80, 24});
  s.SetTextAttr(Attr(14, 0));
  int bells = 0;
  s.onBell = [&] { ++bells; };
  // \b steps back so c overwrites b, and \a rings the bell instead of printing.
  s.PutText("line1\r\nab\bc\a");
  EXPECT_EQ(RowText(s, 1, 1, 5), "line1");
  EXPECT_EQ(RowText(s, 2, 1, 2), "ac");
  EXPECT_EQ(bells, 1);
  s.GotoXY(80, 24);
  s.PutText("Z");  // last cell: wraps and scrolls the window, row 25 untouched
  // Z moved up from row 24 to 23 when the window scrolled, and the cursor wrapped to column 1 of
  // row 24.
  EXPECT_EQ(s.Get(80, 23).ch, 'Z');
  EXPECT_EQ(RowText(s, 1, 1, 2), "ac");
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 24);
  EXPECT_EQ(s.Get(1, 25).attr, 0x07);
}
