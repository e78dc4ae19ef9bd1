// Time and waiting. The host owns the clock and the one place where the program
// blocks: Idle() sleeps in poll() until the next timer tick or until input
// (keyboard or a registered descriptor) arrives. Every wait of the program is a
// loop around Idle(), so nothing ever spins.
//
// The Linux host reads the monotonic and local clocks; the headless host keeps a
// virtual clock that a wait advances at once.
//
// The waits are also where the program learns that it has to end: a request to end
// (a termination signal) makes the next wait throw ProgramEnd, and from then on the
// shut-down has kShutDownMs; a second request or the end of that time makes every
// wait throw again, so nothing waits any more.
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
  // Called from a source's `wanted`: it has just taken in what the caller waits for (a line that
  // moves bytes while asked), so this round must not sleep.
  void WakeNow() { wakeNow_ = true; }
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
  bool wakeNow_ = false;
};

// A descriptor watched by the host for as long as this object lives, so that a wait left by
// unwinding never leaves a source behind.
class IoWatch {
 public:
  IoWatch(IoSources& io, int fd, std::function<short()> wanted, std::function<void(short)> ready)
      : io_(io), handle_(io.Add(fd, std::move(wanted), std::move(ready))) {}
  ~IoWatch() { io_.Remove(handle_); }
  IoWatch(const IoWatch&) = delete;
  IoWatch& operator=(const IoWatch&) = delete;

 private:
  IoSources& io_;
  int handle_;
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

  // The program has begun its shut-down on its own (after a quit): a request to end from now
  // on only limits the time it may take.
  void BeginShutDown() { shuttingDown_ = true; }
  static constexpr int kShutDownMs = 5000;

 protected:
  // Called at every wait with the requests to end counted so far: throws ProgramEnd when
  // there is a new one, or when the shut-down has to stop waiting. Never while an
  // exception is already unwinding.
  void CheckEnd(int requests, int64_t nowMs);

  IoSources io_;

 private:
  int endRequests_ = 0;
  int64_t endDeadlineMs_ = 0;
  bool shuttingDown_ = false;
  bool atOnce_ = false;
};

// Waits n ticks, one tick at a time, right across midnight.
void WaitTicks(Host& host, int n);
// Ticks elapsed from start to now, corrected once for midnight.
uint32_t TicksSince(Host& host, uint32_t start);

}  // namespace kit
