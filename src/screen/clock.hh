// The frame clock, the screen saver and the time texts.
#pragma once

#include <cstdint>
#include <string>

#include "app/app.hh"

namespace quorel {

int32_t SecondsSinceMidnight(App& app);
// Seconds from start to now (both since midnight), corrected once for midnight.
int32_t SecondsBetween(int32_t start, int32_t now);
void NoteKeyTime(App& app);
void FrameClock(App& app);
void IdleCheck(App& app);
// Waits for a key, but no longer than the next change of the frame clock's second: menus
// that only watch the keyboard and the clock need no wake-up at every tick.
void IdleUntilNextSecond(App& app);
// One pass of a menu's wait: the clock and the saver, then true if a key is there to read;
// false after idling up to the next second without one.
bool KeyAfterIdle(App& app);
void ScreenSaver(App& app);
std::string DateText(const kit::ClockTime& t);
std::string TimeText(const kit::ClockTime& t);
std::string ElapsedText(int32_t start, int32_t now);
std::string ElapsedText(App& app, int32_t start);

}  // namespace quorel
