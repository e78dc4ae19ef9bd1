// The repaint is checked the way a user would see it: the program's output goes to a
// mirror and to a "terminal" (a second mirror, also libvterm), a pop-up scribbles over
// the terminal, the repaint follows, and then every cell, the pen and the cursor must
// be the same on both, also after the program's next bytes.
#include "kit/resident/screen_mirror.hh"

#include <gtest/gtest.h>
#include <poll.h>

#include <cstring>
#include <vector>

namespace {

using kit::resident::ScreenLook;
using kit::resident::ScreenMirror;

struct Snapshot {
  std::vector<VTermScreenCell> cells;
  ScreenLook look;
};

Snapshot Take(ScreenMirror& m) {
  Snapshot s;
  m.Inspect([&](VTermScreen* screen, int rows, int cols, const ScreenLook& look) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
        if (cell.chars[0] == 0) cell.chars[0] = U' ', cell.chars[1] = 0;  // never written and a written blank look the same
        s.cells.push_back(cell);
      }
    s.look = look;
  });
  return s;
}

bool SameChars(const VTermScreenCell& a, const VTermScreenCell& b) {
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL; ++i) {
    if (a.chars[i] != b.chars[i]) return false;
    if (a.chars[i] == 0) return true;
  }
  return true;
}

bool SameAttrs(const VTermScreenCellAttrs& a, const VTermScreenCellAttrs& b) {
  return a.bold == b.bold && a.underline == b.underline && a.italic == b.italic && a.blink == b.blink &&
         a.reverse == b.reverse && a.strike == b.strike && a.font == b.font;
}

bool SameColour(const VTermColor& a, const VTermColor& b) {
  return a.type == b.type && vterm_color_is_equal(&a, &b);
}

void ExpectSame(ScreenMirror& child, ScreenMirror& terminal, const std::string& what) {
  Snapshot a = Take(child), b = Take(terminal);
  ASSERT_EQ(a.cells.size(), b.cells.size());
  int mismatches = 0;
  for (size_t i = 0; i < a.cells.size() && mismatches < 5; ++i) {
    const VTermScreenCell &x = a.cells[i], &y = b.cells[i];
    bool same = SameChars(x, y) && x.width == y.width &&
                SameAttrs(x.attrs, y.attrs) && SameColour(x.fg, y.fg) &&
                SameColour(x.bg, y.bg);
    if (!same) {
      ++mismatches;
      ADD_FAILURE() << what << ": cell " << i << " differs (char "
                    << x.chars[0] << " vs " << y.chars[0] << ", fg type " << int(x.fg.type) << " vs " << int(y.fg.type)
                    << ", bg type " << int(x.bg.type) << " vs " << int(y.bg.type) << ", rev " << x.attrs.reverse << y.attrs.reverse << " bold " << x.attrs.bold << y.attrs.bold << " fg "
                    << int(x.fg.rgb.red) << "/" << int(y.fg.rgb.red) << " bg " << int(x.bg.rgb.red) << "/"
                    << int(y.bg.rgb.red) << ", width " << int(x.width) << " vs "
                    << int(y.width) << ")";
    }
  }
  EXPECT_EQ(a.look.cursor.row, b.look.cursor.row) << what;
  EXPECT_EQ(a.look.cursor.col, b.look.cursor.col) << what;
  EXPECT_EQ(a.look.altScreen, b.look.altScreen) << what;
  EXPECT_TRUE(a.look.modes == b.look.modes) << what << ": terminal modes differ";
  EXPECT_EQ(a.look.cursorLook.visible, b.look.cursorLook.visible) << what;
  if (a.look.cursorLook.shapeSet) {
    EXPECT_EQ(a.look.cursorLook.shape, b.look.cursorLook.shape) << what;
    EXPECT_EQ(a.look.cursorLook.blink, b.look.cursorLook.blink) << what;
  }
}

// What a pop-up does to the terminal: the alternate screen, colours, text and the cursor anywhere.
// Also what a terminal library resets on its way in and out.
const std::string kPopUp = "\x1b[1;25r\x1b[4l\x1b[?7h\x1b[?1l\x1b>\x1b[?1049h\x1b[H\x1b[2J\x1b[1;41;33mJUNK JUNK\x1b[12;30H\x1b[?25h\x1b[3 q\x1b[?1049l\x1b[7m";

struct Case {
  const char* name;
  std::string output;  // what the program wrote before the pop-up
  std::string after;   // what it writes after
};

TEST(Repaint, GivesTheScreenBackExactly) {
  const Case cases[] = {
      {"16 colours", "plain \x1b[31mred \x1b[42;94mgreen on bright blue\x1b[0m end\r\n$ ", "typed"},
      {"256 colours", "\x1b[38;5;208mX\x1b[48;5;17mY\x1b[0mZ", "\x1b[38;5;99mW"},
      {"true colour", "\x1b[38;2;1;2;3mT\x1b[48;2;250;128;7mU", "V"},
      {"attributes", "\x1b[1mb\x1b[3mi\x1b[4mu\x1b[21md\x1b[5mk\x1b[7mr\x1b[9ms\x1b[0m.", "x"},
      {"pen left set", "\x1b[5;10H\x1b[1;4;35;46mpen", " still"},
      {"wide and combining", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e e\xcc\x81 \xe2\x94\x80\xe2\x94\x82", "\xe2\x82\xac"},
      {"coloured erase", "\x1b[3;1H\x1b[44m\x1b[2K\x1b[0mtext on row 4\x1b[10;70H", "!"},
      {"bottom right corner", "\x1b[25;80HZ", ""},
      {"scrolled", std::string(60, 'a') + "\r\n" + [] {
         std::string s;
         for (int i = 0; i < 40; ++i) s += "line " + std::to_string(i) + "\r\n";
         return s;
       }(), "next\r\n"},
      {"hidden cursor and shape", "\x1b[?25l\x1b[4 q\x1b[7;7Hhidden", "\x1b[?25h"},
      {"bar cursor blinking", "\x1b[5 q\x1b[2;2Hbar", ""},
      {"application keys, region, no wrap, insert", "\x1b[?1h\x1b=\x1b[3;20r\x1b[?7l\x1b[4h\x1b[5;1Habc", "x\x1b" "D\x1b" "D"},
      {"region of a full-screen program", "\x1b[?1049h\x1b[?1h\x1b=\x1b[2;24r\x1b[24;1Hstatus", "\x1b[2;1H\x1b" "M"},
      {"alternate screen", "shell prompt $ \x1b[?1049h\x1b[?25l\x1b[H\x1b[2Jfull screen\x1b[1;31m app\x1b[8;3H",
       "\x1b[?25h\x1b[?1049lback"},
  };
  for (const Case& c : cases) {
    ScreenMirror child(25, 80), terminal(25, 80);
    child.Feed(c.output.data(), c.output.size());
    terminal.Feed(c.output.data(), c.output.size());
    terminal.Feed(kPopUp.data(), kPopUp.size());
    std::string paint = child.Repaint();
    terminal.Feed(paint.data(), paint.size());
    ExpectSame(child, terminal, std::string(c.name) + ", repainted");
    child.Feed(c.after.data(), c.after.size());
    terminal.Feed(c.after.data(), c.after.size());
    ExpectSame(child, terminal, std::string(c.name) + ", then more output");
  }
}

TEST(Repaint, FollowsASizeChange) {
  ScreenMirror child(25, 80), terminal(30, 100);
  const std::string out = "\x1b[28;90Hfar corner";
  child.Resize(30, 100);
  child.Feed(out.data(), out.size());
  terminal.Feed(out.data(), out.size());
  terminal.Feed(kPopUp.data(), kPopUp.size());
  std::string paint = child.Repaint();
  terminal.Feed(paint.data(), paint.size());
  ExpectSame(child, terminal, "resized");
}

// A parser far behind makes the relay stop reading; it has to say when it caught up, and
// nothing fed meanwhile may be lost.
TEST(ScreenMirror, FarBehindItWakesTheRelayAndLosesNothing) {
  ScreenMirror mirror(25, 80, 4096);
  std::string fed;
  for (int i = 0; mirror.Backlog() <= mirror.MaxBacklog(); ++i) {
    std::string line = "\r\nline " + std::to_string(i);
    mirror.Feed(line.data(), line.size());
    fed += line;
  }
  while (mirror.Backlog() > mirror.MaxBacklog()) {  // as the relay waits
    pollfd p{mirror.WakeFd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1) << "the relay would wait for ever";
    mirror.DrainWake();
  }
  ScreenMirror whole(25, 80);
  whole.Feed(fed.data(), fed.size());
  ExpectSame(mirror, whole, "backlog");
}

}  // namespace
