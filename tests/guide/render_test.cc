// Caret codes: what a line shows, in which colours, and what the printer gets.
#include <gtest/gtest.h>

#include "guide/render.hh"
#include "kit/kit.hh"

namespace {

using kit::Attr;

// One run of cells: text and the attribute every cell of it has.
struct Span {
  std::string text;
  uint8_t attr;
};

// Each case lists the runs expected from column 5 of row 4 on; an empty list means nothing is
// drawn, while in "ok ^Wfine^q dropped" the text before the unknown code is drawn and the rest is
// not.
TEST(RenderLine, ShowsCodesAsColours) {
  const uint8_t yellow = Attr(14, 0), white = Attr(15, 0);
  struct Case {
    std::string line;
    std::vector<Span> runs;
  } cases[] = {
      {"^CIntroduction", {{std::string(29, ' '), yellow}, {"Introduction", Attr(1, 7)}}},
      {"Press ^Wany^T key", {{"Press ", yellow}, {"any", white}, {" key", yellow}}},
      {"plain text", {{"plain text", yellow}}},
      {"^Hcyan ^W stays", {{"cyan ^W stays", Attr(11, 0)}}},
      {"^Fblink^Rred^Bcyan^Mmag^Gyel", {{"blink", 0x8F}, {"red", Attr(12, 0)}, {"cyan", Attr(11, 0)},
                                        {"mag", Attr(5, 0)}, {"yel", yellow}}},
      {"Cost ^x", {}},
      {"^t lower case", {}},
      {"ok ^Wfine^q dropped", {{"ok ", yellow}, {"fine", white}}},
      {"ends in ^", {}},
  };
  for (const Case& c : cases) {
    kit::HeadlessKit k;
    kit::TextScreen& s = k.screen();
    // Window (5,4)-(78,23), so GotoXY(1,1) is screen column 5, row 4, where the runs start.
    s.SetTextWindow(kit::Rect{5, 4, 78, 23});
    s.ClearWindow(Attr(7, 1));  // anything not drawn keeps this
    s.SetTextAttr(yellow);
    s.GotoXY(1, 1);
    guide::RenderLine(s, c.line);
    int col = 5;
    for (const Span& r : c.runs) {
      for (char ch : r.text) {
        kit::Cell cell = s.Get(col, 4);
        EXPECT_EQ(cell.ch, uint8_t(ch)) << c.line << " column " << col;
        EXPECT_EQ(cell.attr, r.attr) << c.line << " column " << col;
        ++col;
      }
    }
    // The cell just past the last run must keep the cleared blank; for an empty case this checks
    // column 5 itself.
    EXPECT_EQ(s.Get(col, 4), (kit::Cell{' ', Attr(7, 1)})) << c.line << ": drawn past its text";
  }
}

TEST(RenderLine, HeadingSetsTheTextColourBack) {
  kit::HeadlessKit k;
  kit::TextScreen& s = k.screen();
  s.SetTextAttr(Attr(11, 0));
  // Starts in cyan; the lowercase ^c heading must leave the text colour at yellow on black.
  guide::RenderLine(s, "^cTitle");
  EXPECT_EQ(s.TextAttr(), Attr(14, 0));
}

TEST(PrintedText, DropsCodesAndMarkers) {
  struct Case {
    const char* line;
    const char* printed;
  } cases[] = {
      {"^CMain ^RMenu", "Main Menu"},
      {"Press ^Wany^T key", "Press any key"},
      {"Cost ^x", "Cost "},
      {"a &&& marker", ""},
      {"<<< title >>>", ""},
      {"one & only", "one & only"},
      {"trailing ^", "trailing "},
  };
  // Caret codes vanish, a line holding &&& or <<< >>> prints empty, a lone & stays, and an unknown
  // code drops the rest of the line.
  for (const Case& c : cases) EXPECT_EQ(guide::PrintedText(c.line), c.printed) << c.line;
}

}  // namespace
