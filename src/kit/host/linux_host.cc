/*
 * Implements the terminal host. Every wait first checks signals and draws the screen. It then runs
 * one poll over the signal wake pipe, the terminal and the registered descriptors, and feeds
 * terminal bytes to the key decoder, which hands decoded keys to the keyboard once one is set. The
 * poll timeout is the shorter of the wait's own limit and the decoder's escape deadline, so a lone
 * Esc still comes out on time. Each wait ends with a second signal check, so a request to end that
 * arrived during the sleep throws ProgramEnd before the caller goes on.
 */
#include "kit/host/linux_host.hh"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "kit/display/curses_display.hh"
#include "kit/screen/screen.hh"
#include "kit/host/term_signals.hh"
#include "kit/log/log.hh"

namespace kit {

LinuxHost::LinuxHost(int inputFd, TextScreen& screen, CursesDisplay& display, bool utf8Input)
    : inFd_(inputFd),
      screen_(screen),
      display_(display),
      decoder_([this](const KeyEvent& e) {
        // Keys decoded before SetKeyboard is called are dropped.
        if (keyboard_) keyboard_->Push(e);
      }, utf8Input) {}

int64_t LinuxHost::MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The count starts at an arbitrary point, so only differences and its value modulo a day are
  // used.
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Ticks count from the monotonic clock, so a change of the wall clock never stretches or cuts a wait.
uint32_t LinuxHost::Ticks() { return TicksOfDay(MonotonicMs() % kDayMs); }

ClockTime LinuxHost::Now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local;
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  ClockTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second reads as :59
  // tv_nsec / 10,000,000 gives 0..99; e.g. 456,789,000 ns reads as 45 hundredths.
  t.hundredths = int(ts.tv_nsec / 10000000);
  return t;
}

void LinuxHost::Present() {
  display_.Present(screen_);
  // Service measures its 20 ms redraw spacing from here.
  lastPresentMs_ = MonotonicMs();
}

void LinuxHost::CheckSignals() {
  if (term::TakeResized()) {
    display_.Resize();
    Present();
  }
  int signals = term::EndSignals();
  if (signals > signalsLogged_) {
    signalsLogged_ = signals;
    int sig = term::LastEndSignal();
    LogEvent("signal %d (%s) received", sig, strsignal(sig));
  }
  // A terminal that goes away sends SIGHUP as well: the two are one request.
  int requests = signals + (inputGone_ && !term::HangUpSignalled() ? 1 : 0);
  // Each end signal counts once, plus one for a lost terminal unless SIGHUP already counted it;
  // e.g. a closed terminal that also sent SIGHUP gives 1 signal and 1 request, not 2.
  CheckEnd(requests, MonotonicMs());
}

void LinuxHost::ReadInput() {
  uint8_t buf[512];
  ssize_t n = read(inFd_, buf, sizeof buf);
  if (n > 0) {
    decoder_.Feed(buf, size_t(n), MonotonicMs());
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    NoteInputGone();
  }
}

void LinuxHost::NoteInputGone() {
  // Logs only once; later reports change nothing.
  if (inputGone_) return;
  inputGone_ = true;
  LogEvent("the terminal hung up");
}

void LinuxHost::Wait(int timeoutMs) {
  // The signal pipe first: a signal that comes just before the poll still wakes it.
  std::vector<int> extra{term::WakeFd()};
  if (!inputGone_) extra.push_back(inFd_);
  std::vector<short> revents;
  io_.Poll(timeoutMs, extra, &revents);
  // revents has one entry per extra descriptor in the order of extra: index 0 the wake pipe, index
  // 1 the terminal while it is still polled.
  if (revents[0] != 0) term::DrainWake();
  if (extra.size() > 1 && revents[1] != 0) {
    if (revents[1] & POLLIN) ReadInput();
    else if (revents[1] & (POLLHUP | POLLERR | POLLNVAL)) NoteInputGone();
  }
  // Runs after the read, so an Esc whose deadline passed during the poll is emitted now rather
  // than with the next input.
  decoder_.Expire(MonotonicMs());
  lastServiceMs_ = MonotonicMs();
}

int LinuxHost::DecoderTimeout(int64_t now, int timeoutMs) const {
  int64_t deadline = decoder_.Deadline();
  // A negative deadline means the decoder is in ground state and has nothing pending.
  if (deadline < 0) return timeoutMs;
  int64_t left = deadline - now;
  // A deadline already passed gives a zero-timeout poll, so Expire runs at once.
  if (left < 0) left = 0;
  return left < timeoutMs ? int(left) : timeoutMs;
}

void LinuxHost::Idle() {
  CheckSignals();
  Present();
  // Until the first millisecond of the next tick.
  int64_t ms = MonotonicMs() % kDayMs;
  int64_t tick = TicksOfDay(ms);
  // E.g. at 1000 ms into the day in tick 18, tick 19 begins at MsOfTicks(19) = 1044, so the poll
  // waits 44 ms.
  int64_t next = MsOfTicks(tick + 1);
  int timeout = int(next - ms);
  // At least 1 ms, so rounding never turns the wait into a zero-timeout spin.
  if (timeout < 1) timeout = 1;
  Wait(DecoderTimeout(MonotonicMs(), timeout));
  CheckSignals();
}

void LinuxHost::IdleFor(int maxMs) {
  CheckSignals();
  Present();
  Wait(DecoderTimeout(MonotonicMs(), maxMs < 1 ? 1 : maxMs));
  CheckSignals();
}

void LinuxHost::Sleep(int ms) {
  CheckSignals();
  Present();
  int64_t end = MonotonicMs() + (ms > 0 ? ms : 0);
  // Wait returns early on input or the decoder deadline, so the loop keeps waiting until the fixed
  // end.
  for (;;) {
    int64_t now = MonotonicMs();
    if (now >= end) break;
    Wait(DecoderTimeout(now, int(end - now)));
    CheckSignals();
  }
  // A zero or negative sleep never polls in the loop, so it gathers input through Service instead.
  if (ms <= 0) Service();
}

void LinuxHost::Service() {
  CheckSignals();
  int64_t now = MonotonicMs();
  if (now - lastServiceMs_ >= kServiceEveryMs) Wait(0);
  if (now - lastPresentMs_ >= kPresentEveryMs) Present();  // draws only when the screen changed
}

}  // namespace kit
