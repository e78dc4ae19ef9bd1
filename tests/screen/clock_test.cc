/*
 * Tests the clock texts: the date as MM-DD-YY, the time on a 12-hour clock with AM or PM, elapsed
 * time that runs past midnight, and seconds since midnight with hundredths rounded. It also tests,
 * on a simulated clock in a headless app, that the screen saver blanks after the set idle time and
 * that a key brings the screen back.
 */
#include <gtest/gtest.h>

#include "screen/clock.hh"
#include "screen/helpers.hh"
#include "support/headless_app.hh"

using namespace quorel;
using testing_support::HeadlessApp;

TEST(ClockTexts, DateTimeElapsed) {
  struct Case {
    kit::ClockTime t;
    const char* date;
    const char* time;
  };
  // The ClockTime fields run year, month, day, hour, minute, second, hundredths. Hour 0 shows as
  // 12 AM, 12 as 12 PM and 13 as 01 PM; 99 hundredths do not round the time up.
  const Case cases[] = {
      {{1990, 7, 3, 0, 30, 5, 0}, "07-03-90", "12:30:05 AM"},
      {{2026, 12, 12, 12, 0, 0, 0}, "12-12-26", "12:00:00 PM"},
      {{2000, 1, 9, 13, 5, 9, 99}, "01-09-00", "01:05:09 PM"},
      {{1999, 10, 31, 23, 59, 59, 0}, "10-31-99", "11:59:59 PM"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateText(c.t), c.date);
    EXPECT_EQ(TimeText(c.t), c.time);
  }
  // From 23:59:50 to 00:00:10 the count wraps past midnight and gives 20 seconds.
  EXPECT_EQ(ElapsedText(23 * 3600 + 59 * 60 + 50, 10), "00:00:20");
  EXPECT_EQ(ElapsedText(0, 3 * 3600 + 2 * 60 + 1), "03:02:01");
}

TEST(ClockTexts, SecondsSinceMidnightRoundsHundredths) {
  HeadlessApp h(kit::ClockTime{1990, 7, 3, 1, 0, 0, 60});
  // 01:00:00 plus 60 hundredths is 3600.6 seconds, which rounds to 3601.
  EXPECT_EQ(SecondsSinceMidnight(h.app), 3601);
}

TEST(ScreenSaver, StartsAfterIdleAcrossMidnightAndKeyRestores) {
  HeadlessApp h(kit::ClockTime{1990, 7, 3, 23, 58, 0, 0});
  App& app = h.app;
  SetColourScheme(app);
  app.setup.screenSaverSeconds = 300;
  WriteAt(app, 10, 10, "MENU", 7, 1);
  NoteKeyTime(app);
  int64_t saverAt = -1;
  // Records the first moment at which MENU has gone from row 10.
  h.kit.vhost().onIdle = [&] {
    if (saverAt < 0 && h.Row(10).find("MENU") == std::string::npos) saverAt = h.kit.vhost().Millis();
  };
  // The key is set to arrive at 400 s, after the saver should have started.
  h.kit.Type("x", 400 * 1000);  // a key long after the saver has started
  // Runs idle checks until the key is waiting and the blank screen has been seen, with a limit of
  // 500 s.
  while (!app.keyboard.KeyPressed() || saverAt < 0) {
    IdleCheck(app);
    if (h.kit.vhost().Millis() > 500 * 1000) break;
    app.host.Idle();
  }
  // 23:58:00 + 300 s = 00:03:00.
  EXPECT_GE(saverAt, 299500);  // seconds round up from the half second
  // 23:58:00 plus 300 s is 00:03:00, so the blank should come at about 300000 ms.
  EXPECT_LT(saverAt, 302 * 1000);
  EXPECT_NE(h.Row(10).find("MENU"), std::string::npos);  // the screen came back
  // The key that wakes the screen is used up by that.
  EXPECT_FALSE(app.keyboard.KeyPressed());                // and the key did nothing else
}

TEST(ScreenSaver, ZeroNeverBlanks) {
  HeadlessApp h;
  App& app = h.app;
  app.setup.screenSaverSeconds = 0;
  WriteAt(app, 10, 10, "MENU", 7, 1);
  NoteKeyTime(app);
  // With the saver set to 0, an hour without keys still leaves MENU on the screen.
  h.kit.vhost().Advance(3600 * 1000);
  IdleCheck(app);
  EXPECT_NE(h.Row(10).find("MENU"), std::string::npos);
}
