// The screen-control emulations as bytes in, cells, cursor and bytes sent back out.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/headless_app.hh"
#include "terminal/emulation.hh"
#include "terminal/screen_writer.hh"

using namespace quorel;
using testing_support::HeadlessApp;

namespace {

// Rows 1 to 24 are filled with dots in this colour before every case, so a blanked cell shows as a
// blank, and kAreaFill on it means the erase kept the cell's own colours rather than taking the
// current text colours.
constexpr uint8_t kAreaFill = kit::Attr(7, 1);   // what the area holds before each case
// SetUp makes this the current text attribute, so erases and printed characters that use the
// current colours show kNormal, and EmuCase::textAttr defaults to it.
constexpr uint8_t kNormal = kit::Attr(14, 0);    // the terminal's text colours
// Row 25 holds 'S' in this colour, and the test checks afterwards that the emulation never wrote
// there.
constexpr uint8_t kStatus = kit::Attr(0, 7);

// One expected run of cells: text is compared from row, col onwards for its full length, and when
// attr is not -1 every cell of the run must have that colour.
struct CellsWant {
  int row, col;
  std::string text;
  int attr = -1;  // -1: colours not checked
};

// One case: the cursor is placed at startRow, startCol, input is fed byte by byte under emulation,
// and then the cursor (row, col), the bytes sent back (reply) and the current text attribute
// (textAttr) are checked along with the listed cells.
struct EmuCase {
  const char* name;
  int emulation;
  int startRow, startCol;
  std::string input;
  int row, col;  // cursor after, in area coordinates
  std::vector<CellsWant> cells = {};
  std::string reply = {};
  int textAttr = kNormal;
};

// gtest prints a failing parameter through this, so a failure names the case instead of dumping
// the struct's bytes.
void PrintTo(const EmuCase& c, std::ostream* os) { *os << c.name; }

// E shortens the escape sequences below, and dots and blanks are whole 80-column rows for
// comparing a row at once.
const std::string E = "\x1b";
const std::string dots(80, '.');
const std::string blanks(80, ' ');

// The cursor values can be traced by hand. In "A B C D", the cursor goes from 5,12 up 2 to 3,12,
// right 3 to 3,15, down 1 to 4,15 and left 1 to 4,14. In "digits before an ESC are kept", 12 and
// then 5 read as 125, which clamps row 20 to 1. 99999 reads as 0, which counts as 1, so row 20
// becomes 19.
const std::vector<EmuCase> kCases = {
    // Erasing the display.
    {"2J clears in current colours, cursor stays", kEmulationANSI, 5, 12, E + "[2J", 5, 12,
     {{1, 1, blanks, kNormal}, {24, 1, blanks, kNormal}}},
    {"U clears and homes (ANSI)", kEmulationANSI, 5, 12, E + "[U", 1, 1, {{24, 1, blanks, kNormal}}},
    {"U is swallowed under VT100", kEmulationVT100, 5, 12, E + "[U", 5, 12, {{1, 1, dots, kAreaFill}}},
    {"J blanks from the cursor down, colours kept", kEmulationVT100, 5, 12, E + "[J", 5, 12,
     {{5, 1, std::string(11, '.') + std::string(69, ' '), kAreaFill}, {24, 1, blanks}, {4, 1, dots}}},
    {"1J blanks above and the row up to the cursor", kEmulationANSI, 5, 12, E + "[1J", 5, 12,
     {{1, 1, blanks, kAreaFill}, {5, 1, std::string(12, ' ') + std::string(68, '.')}, {6, 1, dots}}},
    {"3J does nothing", kEmulationANSI, 5, 12, E + "[3J", 5, 12, {{1, 1, dots}, {24, 1, dots}}},
    // Erasing a row.
    {"VT100 K keeps the cell colours", kEmulationVT100, 5, 12, E + "[K", 5, 12,
     {{5, 1, std::string(11, '.') + std::string(69, ' '), kAreaFill}}},
    {"ANSI K uses the current colours", kEmulationANSI, 5, 12, E + "[K", 5, 12,
     {{5, 11, ". ", -1}, {5, 12, std::string(69, ' '), kNormal}}},
    {"1K blanks up to and including the cursor", kEmulationANSI, 5, 12, E + "[1K", 5, 12,
     {{5, 1, std::string(12, ' ') + std::string(68, '.'), kAreaFill}}},
    {"2K blanks the row", kEmulationVT100, 5, 12, E + "[2K", 5, 12, {{5, 1, blanks, kAreaFill}, {4, 1, dots}}},
    // Cursor moves.
    {"A B C D move and stop at the edges", kEmulationVT100, 5, 12, E + "[2A" + E + "[3C" + E + "[B" + E + "[D", 4, 14},
    {"0 counts as 1", kEmulationANSI, 5, 12, E + "[0A", 4, 12},
    {"moves clamp to the area", kEmulationANSI, 5, 12, E + "[99B" + E + "[99C", 24, 80},
    {"digits before an ESC are kept", kEmulationANSI, 20, 12, E + "[12" + E + "[5A", 1, 12},
    {"a number beyond 16 bits reads as 0", kEmulationANSI, 20, 12, E + "[99999A", 19, 12},
    {"H homes", kEmulationANSI, 5, 12, E + "[H", 1, 1},
    {"row;col H", kEmulationVT100, 5, 12, E + "[12;40H", 12, 40},
    {";5H is row 1 column 5", kEmulationANSI, 5, 12, E + "[;5H", 1, 5},
    {"f clamps to 24 x 80", kEmulationVT100, 5, 12, E + "[30;100f", 24, 80},
    {"row alone", kEmulationANSI, 5, 12, E + "[7H", 7, 1},
    {"ANSI F moves up without scrolling", kEmulationANSI, 2, 12, E + "[5F", 1, 12},
    {"ANSI E gives n new lines", kEmulationANSI, 5, 12, E + "[3E", 8, 1},
    {"VT100 E gives one new line", kEmulationVT100, 5, 12, E + "[3E", 6, 1},
    {"ANSI E at the bottom scrolls", kEmulationANSI, 24, 12, "X" + E + "[2E", 24, 1,
     {{22, 12, "X"}, {23, 1, blanks, kNormal}, {24, 1, blanks, kNormal}}},
    // Escapes outside sequences.
    {"ESC x shows x", kEmulationANSI, 5, 12, E + "x", 5, 13, {{5, 12, "x", kNormal}}},
    {"ESC x shows x under VT100", kEmulationVT100, 5, 12, E + "x", 5, 13, {{5, 12, "x"}}},
    {"VT100 ESC D is a line feed", kEmulationVT100, 5, 12, E + "D", 6, 12, {{5, 12, "."}}},
    {"ANSI ESC D shows D", kEmulationANSI, 5, 12, E + "D", 5, 13, {{5, 12, "D"}}},
    {"VT100 ESC E is CR LF", kEmulationVT100, 5, 12, E + "E", 6, 1},
    {"ESC ESC [ A still moves", kEmulationANSI, 5, 12, E + E + "[A", 4, 12},
    {"TTY shows ESC", kEmulationTTY, 5, 12, E + "[A", 5, 15, {{5, 12, "\x1b[A", kNormal}}},
    {"unknown final swallowed", kEmulationANSI, 5, 12, E + "[?25h" + "ok", 5, 14, {{5, 12, "ok"}}},
    {"overlong sequence keeps 255 bytes and does nothing", kEmulationANSI, 5, 12,
     E + "[" + std::string(300, '1') + "A" + "ok", 5, 14, {{5, 12, "ok"}}},
    // Device status.
    {"6n reports the position", kEmulationANSI, 5, 12, E + "[6n", 5, 12, {{5, 12, "."}}, "\x1b[5;12R"},
    {"6n under VT100", kEmulationVT100, 24, 80, E + "[6n", 24, 80, {}, "\x1b[24;80R"},
    {"5n is shown", kEmulationVT100, 5, 12, E + "[5n", 5, 14, {{5, 12, "5n", kNormal}}},
    {"bare n does nothing", kEmulationANSI, 5, 12, E + "[n", 5, 12, {{5, 12, "."}}},
    // Attributes: each case prints A with the resulting colours.
    {"30;47m is black on light grey (ANSI)", kEmulationANSI, 5, 12, E + "[30;47mA", 5, 13,
     {{5, 12, "A", kit::Attr(0, 7)}}, "", kit::Attr(0, 7)},
    {"30;47m changes nothing under VT100", kEmulationVT100, 5, 12, E + "[30;47mA", 5, 13, {{5, 12, "A", kNormal}}},
    {"1;33m applies 1 then 33 (ANSI)", kEmulationANSI, 5, 12, E + "[1;33mA", 5, 13, {{5, 12, "A", kit::Attr(14, 0)}}},
    {"m alone is 0", kEmulationANSI, 5, 12, E + "[7m" + E + "[mA", 5, 13, {{5, 12, "A", kNormal}}},
    {"7m is reverse", kEmulationVT100, 5, 12, E + "[7mA", 5, 13, {{5, 12, "A", kit::Attr(0, 7)}}, "", kit::Attr(0, 7)},
    {"44m then 5m keeps the background", kEmulationANSI, 5, 12, E + "[44m" + E + "[5mA", 5, 13,
     {{5, 12, "A", kit::Attr(15, 1)}}, "", kit::Attr(15, 1)},
    {"1 4 8 and unknown values", kEmulationVT100, 5, 12, E + "[1mA" + E + "[4mB" + E + "[8mC" + E + "[3mD", 5, 16,
     {{5, 12, "A", kit::Attr(15, 0)}, {5, 13, "B", kit::Attr(1, 0)}, {5, 14, "CD", kit::Attr(0, 0)}}, "",
     kit::Attr(0, 0)},
    // Saving and restoring.
    {"ANSI s and u", kEmulationANSI, 3, 4, E + "[s" + E + "[10;10H" + E + "[u", 3, 4},
    {"VT100 ESC 7 and ESC 8 restore place and cell colours", kEmulationVT100, 3, 4,
     E + "7" + E + "[10;10H" + E + "8" + "Z", 3, 5, {{3, 4, "Z", kAreaFill}}, "", kAreaFill},
    {"VT100 s and u are swallowed", kEmulationVT100, 3, 4, E + "[s" + E + "[10;10H" + E + "[u", 10, 10},
};

// Each parameter runs in a new fixture with its own HeadlessApp, so no emulation state or screen
// contents carry over between cases.
class EmulationTest : public ::testing::TestWithParam<EmuCase> {
 protected:
  HeadlessApp h;
  App& app = h.app;

  void SetUp() override {
    // The fill is written before the terminal area is selected, using screen coordinates for all
    // 25 rows, so the status row can be filled too.
    for (int r = 1; r <= 24; ++r) h.app.screen.WriteScreen(1, r, dots, kAreaFill, kit::WriteMode::kBoth);
    h.app.screen.WriteScreen(1, 25, std::string(80, 'S'), kStatus, kit::WriteMode::kBoth);
    SelectTerminalArea(app);
    // This is set after SelectTerminalArea, so every case starts from kNormal whatever selecting
    // the area leaves behind.
    app.screen.SetTextAttr(kNormal);
  }
};

// Bytes go through Emulate one at a time, as from a line, so a sequence split over calls is parsed
// across them, and any reply bytes build up in reply.
TEST_P(EmulationTest, BytesInCellsOut) {
  const EmuCase& c = GetParam();
  MoveCursorTo(app, c.startRow, c.startCol);
  std::string reply;
  for (unsigned char b : c.input) Emulate(app, c.emulation, b, reply);
  EXPECT_EQ(CursorRowInArea(app), c.row);
  EXPECT_EQ(CursorColInArea(app), c.col);
  EXPECT_EQ(reply, c.reply);
  EXPECT_EQ(app.screen.TextAttr(), c.textAttr);
  for (const CellsWant& w : c.cells) {
    EXPECT_EQ(h.Text(w.col, w.row, int(w.text.size())), w.text) << "row " << w.row << " col " << w.col;
    // With attr at -1 only the text is compared, as in cases where the colour of the cell is not
    // part of the rule being tested.
    if (w.attr >= 0) {
      for (int i = 0; i < int(w.text.size()); ++i)
        EXPECT_EQ(h.AttrAt(w.col + i, w.row), w.attr) << "row " << w.row << " col " << w.col + i;
    }
  }
  // The status line is never touched.
  EXPECT_EQ(h.Row(25), std::string(80, 'S'));
  // Only the first status cell's colour is checked; the text of the whole row is checked above.
  EXPECT_EQ(h.AttrAt(1, 25), kStatus);
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_';
// for example "H homes" becomes "H_homes".
INSTANTIATE_TEST_SUITE_P(Cases, EmulationTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  for (char ch : std::string(info.param.name)) n.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
  return n;
});

// The escape state lives in app.emulation, not in each emulation function. ESC [ under ANSI leaves
// kEscInSequence, and "3A" under VT100 then finishes the sequence, moving row 10 up to 7 and
// returning to kEscGround.
TEST(EmulationStateTest, ASequenceContinuesAcrossAChangeOfEmulation) {
  HeadlessApp h;
  SelectTerminalArea(h.app);
  MoveCursorTo(h.app, 10, 10);
  std::string reply;
  for (unsigned char b : E + "[") EmulateANSI(h.app, b, reply);
  EXPECT_EQ(h.app.emulation.escState, kEscInSequence);
  for (unsigned char b : std::string("3A")) EmulateVT100(h.app, b, reply);
  EXPECT_EQ(CursorRowInArea(h.app), 7);
  EXPECT_EQ(h.app.emulation.escState, kEscGround);
}

}  // namespace
