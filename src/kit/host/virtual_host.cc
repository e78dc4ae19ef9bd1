/*
 * Implements the headless host on a virtual millisecond counter ms_, counted from a start date and
 * time. Ticks and Now are derived from the start plus ms_. Each wait advances ms_ at once instead
 * of sleeping, then hands the keyboard every scripted key whose time has come. Waits first pass
 * the test-set endRequests to Host::CheckEnd and poll any registered descriptors for real time.
 * Idle and IdleFor abort the process when no script is left and the program keeps waiting past
 * starveLimitMs.
 */
#include "kit/host/virtual_host.hh"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kit {

namespace {

// Civil date <-> days since 1970-01-01 (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the previous year and the
  // leap day falls last.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // E.g. 1970-01-01: y = 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 -
  // 719468 = 0.
  return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(int64_t(yoe) + era * 400 + (m <= 2));
}

}  // namespace

VirtualHost::VirtualHost(ClockTime s)
    : startMsOfDay_(((s.hour * 60 + s.minute) * 60 + s.second) * 1000LL + s.hundredths * 10),
      startDays_(DaysFromCivil(s.year, unsigned(s.month), unsigned(s.day))) {}

uint32_t VirtualHost::Ticks() { return TicksOfDay((startMsOfDay_ + ms_) % kDayMs); }

ClockTime VirtualHost::Now() {
  int64_t total = startMsOfDay_ + ms_;
  // Whole days are carried out of total; e.g. a 23:00 start plus 2 h gives 90,000,000, which is
  // one day on and 3,600,000 ms (01:00) into it.
  int64_t days = startDays_ + total / kDayMs;
  int64_t msOfDay = total % kDayMs;
  ClockTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = int(msOfDay / 3600000);
  t.minute = int(msOfDay / 60000 % 60);
  t.second = int(msOfDay / 1000 % 60);
  t.hundredths = int(msOfDay / 10 % 100);
  return t;
}

void VirtualHost::KeysAt(int64_t atMs, const std::vector<KeyEvent>& keys) {
  for (const KeyEvent& k : keys) script_.emplace(atMs, k);
}

void VirtualHost::Deliver() {
  // The multimap keeps the script in time order, and keys with equal times in the order they were
  // added.
  while (!script_.empty() && script_.begin()->first <= ms_) {
    if (keyboard_) keyboard_->Push(script_.begin()->second);
    // The delivery time, not the scripted time, is what CheckStarved counts from.
    lastKeyMs_ = ms_;
    script_.erase(script_.begin());
  }
}

void VirtualHost::PollIo(int timeoutMs) {
  // With nothing registered the real poll is skipped, so a plain test never sleeps for
  // realMsPerIdle.
  if (!io_.Empty()) io_.Poll(timeoutMs, {}, nullptr);
}

void VirtualHost::Advance(int64_t ms) {
  ms_ += ms;
  Deliver();
}

void VirtualHost::Idle() {
  if (onIdle) onIdle();
  CheckEnd(endRequests, ms_);
  PollIo(realMsPerIdle);
  int64_t msOfDay = (startMsOfDay_ + ms_) % kDayMs;
  uint32_t tick = TicksOfDay(msOfDay);
  // First millisecond of the next tick.
  int64_t next = MsOfTicks(int64_t(tick) + 1);
  int64_t step = next - msOfDay;
  // At least 1 ms, so every idle step moves the clock.
  if (step <= 0) step = 1;
  ms_ += step;
  Deliver();
  CheckStarved();
}

void VirtualHost::IdleFor(int maxMs) {
  if (onIdle) onIdle();
  CheckEnd(endRequests, ms_);
  PollIo(realMsPerIdle);
  // Unlike Idle, this wait stops early at the next scripted key.
  int64_t step = maxMs < 1 ? 1 : maxMs;
  // A scripted key wakes the wait, as a typed one would.
  if (!script_.empty() && script_.begin()->first > ms_) step = std::min(step, script_.begin()->first - ms_);
  ms_ += step;
  Deliver();
  CheckStarved();
}

void VirtualHost::CheckStarved() {
  // A key still queued in the keyboard means the program is only not reading; a hang needs both
  // the script and the queue empty.
  if (script_.empty() && ms_ - lastKeyMs_ > starveLimitMs && (!keyboard_ || keyboard_->Pending() == 0)) {
    std::fprintf(stderr, "headless kit: the program waits for input that no script will give\n");
    std::abort();
  }
}

void VirtualHost::Sleep(int ms) {
  CheckEnd(endRequests, ms_);
  PollIo(0);
  // The whole span is skipped at once, so keys scripted inside it all arrive at the end, and no
  // starvation check is made.
  if (ms > 0) ms_ += ms;
  Deliver();
}

void VirtualHost::Service() {
  CheckEnd(endRequests, ms_);
  PollIo(0);
  Deliver();
}

}  // namespace kit
