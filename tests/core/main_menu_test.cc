/*
 * Runs the main menu headless, with keys queued at virtual times and onIdle hooks that sample the
 * screen while the menu waits. It checks where the bar is, the description and status lines, the
 * quit question, warning tones, the help fallback and the clock. Each run ends with Q and Y queued
 * late, so the sampling windows fall between the test's keys and the quit. HighlightedEntry finds
 * the bar by colour, looking for white on black at the position of each of the 11 entries in
 * kMainMenuEntries.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/help.hh"
#include "core/main_menu.hh"
#include "core/program.hh"
#include "screen/clock.hh"
#include "screen/helpers.hh"
#include "support/headless_app.hh"

using namespace quorel;
using testing_support::HeadlessApp;
using kit::Extended;
using kit::Plain;

namespace {

const kit::KeyEvent kRight = Extended(kit::scan::kRight);
const kit::KeyEvent kLeft = Extended(kit::scan::kLeft);
const kit::KeyEvent kUp = Extended(kit::scan::kUp);
const kit::KeyEvent kDown = Extended(kit::scan::kDown);

// Which entry the bar is on, read back from the screen's colours.
int HighlightedEntry(HeadlessApp& h) {
  // Returns the 1-based entry whose cell is white on black, or 0 when none is; a second such entry
  // fails the test.
  int found = 0;
  for (int i = 0; i < 11; ++i) {
    const MenuEntry& e = kMainMenuEntries[i];
    if (h.AttrAt(e.col, e.row) == kit::Attr(0, 15)) {
      EXPECT_EQ(found, 0) << "two bars";
      found = i + 1;
    }
  }
  return found;
}

}  // namespace

class MainMenuTest : public ::testing::Test {
 protected:
  HeadlessApp h;
  App& app = h.app;
  void SetUp() override {
    h.BlankImages();
    SetColourScheme(app);
    SetDefaults(app.setup);
  }
};

TEST_F(MainMenuTest, BarMoves) {
  struct Case {
    std::vector<kit::KeyEvent> keys;
    int want;
  };
  // Eleven Rights from entry 1 go round all 11 entries and back to 1.
  std::vector<kit::KeyEvent> elevenRights(11, kRight);
  // Down adds 6 to the entry and Up takes 6 away, Down on 6 and Up on 1 do nothing, and Left from
  // entry 1 wraps to 11. For example, Down, four Rights and Up go 1, 7, 11, 5.
  const Case cases[] = {
      {{}, 1},
      {elevenRights, 1},
      {{kLeft}, 11},
      {{kDown}, 7},
      {{kRight, kRight, kRight, kRight, kRight, kDown}, 6},   // Down on DISCONNECT does nothing
      {{kUp}, 1},                                             // Up on PHONEBOOK does nothing
      {{kDown, kRight, kRight, kRight, kRight, kUp}, 5},
      {{Plain('s'), Plain(27)}, 2},                           // lower case acts like upper case (Esc leaves the screen)
      {{Plain('x'), Plain('7')}, 1},                          // other letters and digits do nothing
  };
  for (const Case& c : cases) {
    // A fresh menu per case; the bar is read back after the keys and before Q.
    HeadlessApp probe;
    probe.BlankImages();
    SetColourScheme(probe.app);
    SetDefaults(probe.app.setup);
    int seen = -1;
    probe.kit.Keys(c.keys, 100);
    probe.kit.Keys({Plain('Q')}, 3000);
    probe.kit.Keys({Plain('Y')}, 3500);
    probe.kit.vhost().onIdle = [&] {
      int64_t ms = probe.kit.vhost().Millis();
      // The bar is sampled once between 2000 and 2900 ms, after the keys at 100 ms and before Q at
      // 3000 ms.
      if (ms > 2000 && ms < 2900 && seen < 0) seen = HighlightedEntry(probe);
    };
    RunMainMenu(probe.app);
    EXPECT_EQ(seen, c.want);
  }
}

TEST_F(MainMenuTest, DescriptionAndStatusLine) {
  // With serial disabled and 3 rings, the status row should show DISABLED at column 24 and ENABLED
  // at column 63.
  app.setup.serialEnabled = 0;
  app.setup.ringsToAnswer = 3;
  std::string desc, status24, status63;
  h.kit.Keys({kRight}, 100);
  h.kit.Keys({Plain(27)}, 2000);
  h.kit.Keys({Plain('Y')}, 2500);
  h.kit.vhost().onIdle = [&] {
    // Sampled once after 1000 ms, when the Right at 100 ms has moved the bar to entry 2.
    if (h.kit.vhost().Millis() > 1000 && desc.empty()) {
      desc = h.Text(3, 16, 60);
      status24 = h.Text(24, 25, 10);
      status63 = h.Text(63, 25, 10);
    }
  };
  RunMainMenu(app);
  EXPECT_EQ(desc, "SERIAL-PORT: Configure Serial Communication Port            ");
  EXPECT_EQ(status24, " DISABLED ");
  EXPECT_EQ(status63, " ENABLED  ");
  EXPECT_TRUE(app.screen.CursorVisible());
}

TEST_F(MainMenuTest, QuitAnsweredOtherThanYStaysWithQuitSelected) {
  int seen = 0;
  int asks = 0;
  h.kit.Keys({Plain('Q')}, 100);
  h.kit.Keys({Plain(27)}, 1000);   // Esc answers no
  h.kit.Keys({Plain('q')}, 3000);  // lower case q asks again
  h.kit.Keys({Plain('y')}, 4000);
  bool open = false;
  h.kit.vhost().onIdle = [&] {
    // asks counts each time the quit question appears on row 14, not each idle step it stays up.
    bool now = h.Row(14).find("OK  to Quit Program (Y/N) ?") != std::string::npos;
    if (now && !open) ++asks;
    open = now;
    int64_t ms = h.kit.vhost().Millis();
    // Between the Esc at 1000 ms and the q at 3000 ms, the bar must still be on entry 11.
    if (ms > 2000 && ms < 2900) seen = HighlightedEntry(h);
  };
  RunMainMenu(app);
  EXPECT_EQ(asks, 2);
  EXPECT_EQ(seen, 11);
}

TEST_F(MainMenuTest, AltLAndAltQSwitchTheWarningTone) {
  h.kit.Keys({kit::AltLetter('L')}, 100);
  h.kit.Keys({kit::AltLetter('Q')}, 1000);
  h.kit.Keys({Plain('Q')}, 2000);
  h.kit.Keys({Plain('Y')}, 2500);
  RunMainMenu(app);
  std::vector<int> firsts;
  auto& ev = h.kit.tones().events;
  // Records the frequency at the start of each run of sound after silence, so one beep counts once
  // however many events it spans.
  for (size_t i = 0; i < ev.size(); ++i)
    if (ev[i].hz != 0 && (i == 0 || ev[i - 1].hz == 0)) firsts.push_back(ev[i].hz);
  // Alt-L, Alt-Q, then the quit question with the quiet tone.
  EXPECT_EQ(firsts, (std::vector<int>{3000, 4200, 4200}));
}

TEST_F(MainMenuTest, HelpWithoutFileShowsSorry) {
  bool sorry = false;
  h.kit.vhost().onIdle = [&] { sorry |= h.Row(14).find("SORRY: No Help Messages Available.") != std::string::npos; };
  h.kit.Keys({Plain('H')}, 100);
  h.kit.Keys({Plain('Q')}, 5000);
  h.kit.Keys({Plain('Y')}, 5500);
  RunMainMenu(app);
  EXPECT_TRUE(sorry);
}

TEST_F(MainMenuTest, ClockRunsWhileWaiting) {
  // Every time the menu waits, the frame shows the time of that moment.
  std::set<std::string> shown;
  int wrong = 0;
  h.kit.vhost().onIdle = [&] {
    std::string now = h.Text(68, 6, 11);
    // Counts the samples where the time at column 68 of row 6 differs from the app's clock at that
    // moment.
    if (now != TimeText(app.host.Now())) ++wrong;
    shown.insert(now);
  };
  h.kit.Keys({Plain('Q')}, 4000);
  h.kit.Keys({Plain('Y')}, 4500);
  RunMainMenu(app);
  EXPECT_EQ(wrong, 0);
  // The menu waits for 4 virtual seconds before the Q at 4000 ms.
  EXPECT_GE(shown.size(), 4u);  // 10:00:00 to 10:00:04
  EXPECT_EQ(h.Text(10, 6, 8), "07-03-90");
}
