// Time and waiting. The host owns the clock and the one place where the program
// blocks: Idle() sleeps in poll() until the next timer tick or until input
// (keyboard or a registered descriptor) arrives. Every wait of the program is a
// loop around Idle(), so nothing ever spins.
//
// The Linux host reads the monotonic and local clocks; the headless host keeps a
// virtual clock that a wait advances at once.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kit {

constexpr uint32_t kTicksPerDay = 1573040;  // 18.2 a second, as the PC timer counts
constexpr int64_t kDayMs = 86400000;

// Ticks and milliseconds, both ways, at the timer's rate: ticks that have passed after ms
// milliseconds, and the first millisecond at which n ticks have passed.
constexpr int64_t TicksOfMs(int64_t ms) { return ms * kTicksPerDay / kDayMs; }
constexpr int64_t MsOfTicks(int64_t n) { return (n * kDayMs + kTicksPerDay - 1) / kTicksPerDay; }

struct ClockTime {
  int year = 1990, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// Ticks since midnight for a time of day given in milliseconds since midnight.
uint32_t TicksOfDay(int64_t msOfDay);

// Descriptors the host polls while idle (serial lines, sockets, ptys).
class IoSources {
 public:
  struct Source {
    int fd;
    std::function<short()> wanted;          // poll events wanted now (0 = skip this round)
    std::function<void(short)> ready;       // called with the returned events
  };
  int Add(int fd, std::function<short()> wanted, std::function<void(short)> ready);
  void Remove(int handle);
  // Polls the sources (plus extra fds, e.g. stdin) for up to timeoutMs and dispatches what is ready.
  // Returns the poll result for the extra descriptors through extraRevents.
  void Poll(int timeoutMs, const std::vector<int>& extraFds, std::vector<short>* extraRevents);
  bool Empty() const { return sources_.empty(); }

 private:
  struct Entry {
    int handle;
    Source source;
  };
  std::vector<Entry> sources_;
  int nextHandle_ = 1;
};

class Host {
 public:
  virtual ~Host() = default;
  virtual uint32_t Ticks() = 0;             // 0 .. kTicksPerDay-1
  virtual ClockTime Now() = 0;
  // Blocks until the next tick or until input may be waiting. Flushes the display first.
  virtual void Idle() = 0;
  // The same, but for up to maxMs: for loops with nothing to do before then but watch for input.
  virtual void IdleFor(int maxMs) = 0;
  // Sleeps ms milliseconds (input keeps being gathered).
  virtual void Sleep(int ms) = 0;
  // Cheap: gathers waiting input and flushes the display when due. Called by key checks.
  virtual void Service() = 0;

  IoSources& Io() { return io_; }

 protected:
  IoSources io_;
};

// Waits n ticks, one tick at a time, right across midnight.
void WaitTicks(Host& host, int n);
// Ticks elapsed from start to now, corrected once for midnight.
uint32_t TicksSince(Host& host, uint32_t start);

}  // namespace kit
