// The history of rows scrolled off the terminal area and the view that pages through it,
// on the headless kit with a pty as the line (the test is its far end).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "core/setup_file.hh"
#include "kit/serial/serial.hh"
#include "screen/helpers.hh"
#include "support/headless_app.hh"
#include "support/idle_steps.hh"
#include "terminal/emulation.hh"
#include "terminal/far_end.hh"
#include "terminal/screen_writer.hh"
#include "terminal/terminal.hh"

using namespace quorel;
using testing_support::FarEnd;
using testing_support::HeadlessApp;

namespace {

std::string Numbered(int n) {
  char t[16];
  std::snprintf(t, sizeof t, "line %04d", n);
  return t;
}

std::string Lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += Numbered(i) + "\r\n";
  return s;
}

const kit::KeyEvent kPgUp = kit::Extended(kit::scan::kPgUp);
const kit::KeyEvent kPgDn = kit::Extended(kit::scan::kPgDn);
const kit::KeyEvent kHome = kit::Extended(kit::scan::kHome);

class HistoryTest : public ::testing::Test, protected testing_support::IdleSteps {
 protected:
  void SetUp() override {
    SetColourScheme(app);
    ASSERT_TRUE(line.Ok());
    SetDefaults(app.setup);
    app.setup.emulationIndex = kEmulationANSI;
    app.setup.addLinefeed = 0;
    app.setup.terminalEcho = 0;
    app.lineSettings = DeriveLineSettings(app.setup);
    ASSERT_EQ(app.kit.serial().OpenPort(1, 8192, 256, 0, 0x3F8), kit::serial::kOk);
    h.kit.vhost().realMsPerIdle = 2;
    h.kit.vhost().starveLimitMs = 10 * 60 * 1000;
    h.kit.vhost().onIdle = [this] {
      line.Pump();
      if (!outgoing.empty()) {
        size_t n = std::min<size_t>(outgoing.size(), 1024);
        if (line.Send(outgoing.substr(0, n))) outgoing.erase(0, n);
      }
      RunReady();
    };
  }

  // Sends lines from the far end and waits until the last is on row 23 with the cursor below it.
  void SendAndWait(const std::string& text, const std::string& last) {
    Then([this, text] { outgoing += text; });
    When([this, last] { return h.Text(1, 23, int(last.size())) == last && app.screen.CursorRow() == 24 &&
                               app.screen.CursorCol() == 1; },
         [] {});
  }
  void PressThen(kit::KeyEvent k, std::function<void()> check) {
    Then([this, k] { h.kit.Keys({k}); });
    Then(check);
  }
  void RunUntilDone() {
    Then([this] { h.kit.Keys({kit::AltLetter('X')}); });
    RunTerminal(app);
    line.Pump();
    EXPECT_TRUE(steps.empty()) << steps.size() << " steps never ran";
  }
  bool AreaHas(const std::string& text) {
    for (int r = 1; r <= 24; ++r)
      if (h.Row(r).find(text) != std::string::npos) return true;
    return false;
  }
  // The numbered line each row shows: 0 for a blank row, -1 for anything else.
  std::vector<int> Shown() {
    std::vector<int> v;
    for (int r = 1; r <= 24; ++r) {
      std::string t = h.Row(r);
      int n = 0;
      if (t == std::string(80, ' ')) v.push_back(0);
      else if (std::sscanf(t.c_str(), "line %d", &n) == 1 && t.substr(0, 9) == Numbered(n)) v.push_back(n);
      else v.push_back(-1);
    }
    return v;
  }
  // Rows 1..24 showing lines top.. up to last, then blanks.
  static std::vector<int> Expected(int top, int last) {
    std::vector<int> v;
    for (int r = 0; r < 24; ++r) v.push_back(top + r <= last ? top + r : 0);
    return v;
  }
  std::string Place() { return h.Text(70, 25, 11); }

  HeadlessApp h;
  App& app = h.app;
  FarEnd line;
  std::string outgoing;
};

TEST_F(HistoryTest, PagingAfterSoManyLines) {
  struct Case {
    int lines;
    std::vector<kit::KeyEvent> keys;
    int top;            // the line on row 1 after the keys; 0: the live screen
    const char* place;  // the status field meanwhile
  };
  // After N lines ended by CR LF the live screen holds lines N-22..N and a blank row, and
  // lines up to N-23 have scrolled off: the last 2000 of them are kept.
  const Case cases[] = {
      {30, {kPgUp}, 1, "    -7 of 7"},
      {30, {kPgUp, kPgUp}, 1, "    -7 of 7"},
      {30, {kHome}, 1, "    -7 of 7"},
      {30, {kPgUp, kPgDn}, 0, ""},
      {100, {kPgUp}, 54, "  -24 of 77"},
      {100, {kPgUp, kPgUp}, 30, "  -48 of 77"},
      {100, {kHome}, 1, "  -77 of 77"},
      {100, {kHome, kPgDn}, 25, "  -53 of 77"},
      {100, {kPgUp, kPgUp, kPgDn, kPgDn}, 0, ""},
      {2100, {kPgUp}, 2054, "-24 of 2000"},
      {2100, {kPgUp, kPgUp}, 2030, "-48 of 2000"},
      {2100, {kHome}, 78, "-2000/2000"},
      {2100, {kPgUp, kPgDn}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.keys.size() << " keys, top " << c.top);
    app.terminal = TerminalState{};
    app.emulation = EmulationState{};
    SendAndWait(Lines(1, c.lines), Numbered(c.lines));
    for (size_t i = 0; i < c.keys.size(); ++i) PressThen(c.keys[i], [] {});
    Then([this, c] {
      if (c.top == 0) {
        EXPECT_EQ(Shown(), Expected(c.lines - 22, c.lines));
        EXPECT_EQ(h.Text(70, 25, 1), " ");
        EXPECT_EQ(h.Text(73, 25, 1), ":");  // the time on line is back
      } else {
        EXPECT_EQ(Shown(), Expected(c.top, c.lines));
        EXPECT_EQ(Place(), std::string(11 - std::string(c.place).size(), ' ') + c.place);
        EXPECT_FALSE(app.screen.CursorVisible());
      }
    });
    RunUntilDone();
  }
}

TEST_F(HistoryTest, ColoursAreKeptAndClearingAddsNothing) {
  SendAndWait("\x1b[31;44mred on blue\x1b[0m\r\n" + Lines(1, 30), Numbered(30));
  // 8 rows scrolled off; clearing the area in either way keeps it at that.
  Then([this] { outgoing += "\x1b[2J"; });
  When([this] { return !AreaHas(Numbered(30)); }, [this] { h.kit.Keys({kit::AltLetter('Z')}); });
  Then([this] { EXPECT_EQ(app.terminal.history.Size(), 8); });
  PressThen(kHome, [this] {
    EXPECT_EQ(h.Text(1, 1, 11), "red on blue");
    EXPECT_EQ(h.AttrAt(1, 1), kit::Attr(4, 1));
    EXPECT_NE(h.AttrAt(1, 2), kit::Attr(4, 1));
    EXPECT_EQ(h.Text(1, 2, 9), Numbered(1));
    EXPECT_EQ(h.Row(9), std::string(80, ' '));  // the cleared live screen below it
  });
  RunUntilDone();
  // Kept across visits.
  PressThen(kPgUp, [this] { EXPECT_EQ(h.Text(1, 8, 9), Numbered(7)); });
  RunUntilDone();
}

TEST_F(HistoryTest, DataArrivingMeanwhileGoesLiveAndTheKeyReturnsAndIsSent) {
  ASSERT_EQ(app.capture.log.Open("VIEW.LOG", kit::dos::File::Mode::kCreate), kit::dos::kOk);
  app.capture.logOpen = true;
  SendAndWait(Lines(1, 100), Numbered(100));
  PressThen(kPgUp, [this] { EXPECT_EQ(Shown(), Expected(54, 77)); });
  // Three more rows scroll off while the view is back: it stays on the lines it showed, and
  // the rest of the data waits on the live screen, in colour, with the cursor after it.
  Then([this] { outgoing += Lines(101, 103) + "\x1b[32mtail"; });
  When([this] { return h.dir.Read("VIEW.LOG").ends_with("tail"); }, [this] {
    EXPECT_EQ(Shown(), Expected(54, 77));
    EXPECT_EQ(Place(), "  -27 of 80");
  });
  Then([this] { h.kit.Type("k"); });
  When([this] { return line.received == "k"; }, [this] {
    EXPECT_EQ(Shown(), [] {
      std::vector<int> v = Expected(81, 103);
      v[23] = -1;
      return v;
    }());
    EXPECT_EQ(h.Text(1, 24, 4), "tail");
    EXPECT_EQ(h.AttrAt(1, 24) & 0x0F, 2);
    EXPECT_EQ(app.screen.CursorCol(), 5);
    EXPECT_EQ(app.screen.CursorRow(), 24);
    EXPECT_TRUE(app.screen.CursorVisible());
  });
  RunUntilDone();
  app.capture.log.Close();
  EXPECT_EQ(h.dir.Read("VIEW.LOG"), Lines(1, 103) + "\x1b[32mtail");
}

// Which teletype output scrolls a row off the area, straight through the screen writer.
TEST_F(HistoryTest, RowsGoToTheHistoryOnlyWhenTheAreaScrolls) {
  struct Case {
    int row;  // where the cursor starts, column 1
    bool lfAfterCr;
    std::string text;
    int kept;
  };
  const Case cases[] = {
      {24, false, "a\n", 1},
      {23, false, "a\n", 0},
      {24, false, "\n\n\n", 3},
      {24, false, "a\r", 0},
      {24, true, "a\r", 1},
      {24, false, std::string(79, 'b'), 0},
      {24, false, std::string(80, 'b'), 1},  // wraps after the last column
      {24, false, std::string(81, 'b'), 1},
      {24, false, "\b\a", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " text of " << c.text.size());
    app.terminal = TerminalState{};
    app.terminal.lfAfterCr = c.lfAfterCr;
    app.screen.ClearScreen(0x07);
    app.screen.WriteScreen(1, 1, "top row", 0x1E, kit::WriteMode::kBoth);
    SelectTerminalArea(app);
    MoveCursorTo(app, c.row, 1);
    ScreenEchoText(app, c.text);
    ASSERT_EQ(app.terminal.history.Size(), c.kept);
    if (c.kept) {
      EXPECT_EQ(app.terminal.history.Row(0)[0], (kit::Cell{'t', 0x1E}));
    }
  }
  // A pop-up's text window is not the area: nothing is kept.
  app.terminal = TerminalState{};
  app.screen.SetTextWindow(kit::Rect{10, 5, 40, 8});
  app.screen.GotoXY(1, 4);
  ScreenEchoText(app, "\n");
  EXPECT_EQ(app.terminal.history.Size(), 0);
}

}  // namespace
