/*
 * Reads the host clock for the frame's date and time, the elapsed-time texts and the screen saver.
 * Times are counted as seconds since midnight, and SecondsBetween corrects a span that crosses
 * midnight once. IdleCheck compares that span from app.lastKeyTime, which NoteKeyTime sets, to
 * start the saver. KeyAfterIdle combines these into the wait step of a menu loop.
 */
#include "screen/clock.hh"

#include <cstdio>
#include <cstdlib>

#include "screen/helpers.hh"
#include "screen/text.hh"

namespace quorel {

namespace {

int32_t SecondsOf(const kit::ClockTime& t) {
  // Hundredths of 50 or more round up to the next second: 10:00:00.75 counts as 36001.
  return t.hour * 3600 + t.minute * 60 + t.second + t.hundredths / 50;
}

std::string Two(int v) { return text::ZeroPad(int16_t(v), 2); }

}  // namespace

int32_t SecondsSinceMidnight(App& app) { return SecondsOf(app.host.Now()); }

void NoteKeyTime(App& app) { app.lastKeyTime = SecondsSinceMidnight(app); }

std::string DateText(const kit::ClockTime& t) { return Two(t.month) + "-" + Two(t.day) + "-" + Two(t.year % 100); }

std::string TimeText(const kit::ClockTime& t) {
  // Hour 0 shows as 12 AM, 12 as 12 PM and 13 as 01 PM.
  int h = t.hour % 12;
  if (h == 0) h = 12;
  return Two(h) + ":" + Two(t.minute) + ":" + Two(t.second) + (t.hour < 12 ? " AM" : " PM");
}

int32_t SecondsBetween(int32_t start, int32_t now) {
  int32_t d = now - start;
  // Start 86390 and now 10 give 20 rather than a negative span.
  return d < 0 ? d + 86400 : d;
}

std::string ElapsedText(int32_t start, int32_t now) {
  int32_t d = SecondsBetween(start, now);
  std::string s = Two(d / 3600) + ":" + Two(d / 60 % 60) + ":" + Two(d % 60);
  return s.substr(0, 8);
}

std::string ElapsedText(App& app, int32_t start) { return ElapsedText(start, SecondsSinceMidnight(app)); }

void FrameClock(App& app) {
  kit::ClockTime now = app.host.Now();
  WriteAt(app, 6, 10, DateText(now), 0, 0);
  WriteAt(app, 6, 68, TimeText(now), 0, 0);
}

void IdleUntilNextSecond(App& app) {
  kit::ClockTime t = app.host.Now();
  // At .30 seconds this idles 1000 - 300 + 5 = 705 ms, waking just after the second turns.
  app.host.IdleFor(1000 - t.hundredths * 10 + 5);
}

bool KeyAfterIdle(App& app) {
  IdleCheck(app);
  if (app.keyboard.KeyPressed()) return true;
  IdleUntilNextSecond(app);
  return false;
}

void IdleCheck(App& app) {
  FrameClock(app);
  // A saver setting of 0 or 1 second turns the saver off.
  if (app.setup.screenSaverSeconds <= 1) return;
  if (SecondsBetween(app.lastKeyTime, SecondsSinceMidnight(app)) >= app.setup.screenSaverSeconds) {
    ScreenSaver(app);
    // The countdown starts again after the saver ends.
    NoteKeyTime(app);
  }
}

void ScreenSaver(App& app) {
  PushCursorState(app);
  PushScreen(app);
  CursorOff(app);
  int col = app.screen.CursorCol(), row = app.screen.CursorRow();
  app.screen.SetTextWindow(kit::Rect{});
  while (!app.keyboard.KeyPressed()) {
    app.screen.ClearScreen(kit::Attr(0, 0));
    // Rows 1..23 and columns 1..62 keep both 17-character lines on screen, the second on row r +
    // 1.
    int r = 1 + std::rand() % 23;
    int c = 1 + std::rand() % 62;
    WriteAt(app, r, c, "   Q u o r e l   ", 7, 1);
    WriteAt(app, r + 1, c, "( Press Any Key )", 4, 15);
    uint32_t start = app.host.Ticks();
    // Each picture stays 32 ticks or until a key; IdleFor sleeps for whatever is left of the 32.
    for (uint32_t t; (t = kit::TicksSince(app.host, start)) < 32 && !app.keyboard.KeyPressed();)
      app.host.IdleFor(int(kit::MsOfTicks(32 - t)));
  }
  // The key that ended the saver is discarded, so it does not reach the menu.
  app.keyboard.Flush();
  PopScreen(app);
  PopCursorState(app);
  app.screen.SetCursorAbsolute(col, row);
}

}  // namespace quorel
