// The headless host: a virtual clock that a wait advances at once, and keys that
// arrive at chosen virtual times. Descriptors registered with the host (a pty, a
// socket) are still polled, for realMsPerIdle real milliseconds per idle step, so a
// test can talk to a real peer while the clock stays virtual.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "kit/host/host.hh"
#include "kit/input/keyboard.hh"

namespace kit {

class VirtualHost : public Host {
 public:
  explicit VirtualHost(ClockTime start);

  uint32_t Ticks() override;
  ClockTime Now() override;
  void Idle() override;
  void IdleFor(int maxMs) override;
  void Sleep(int ms) override;
  void Service() override;

  void SetKeyboard(Keyboard* k) { keyboard_ = k; }
  void KeysAt(int64_t atMs, const std::vector<KeyEvent>& keys);  // absolute virtual ms
  int64_t Millis() const { return ms_; }
  const int64_t* MillisPtr() const { return &ms_; }
  void Advance(int64_t ms);
  bool ScriptDone() const { return script_.empty(); }

  int realMsPerIdle = 0;
  std::function<void()> onIdle;     // test hook, run at every idle step
  // Requests to end the program, as termination signals would give them (see Host).
  int endRequests = 0;
  // A program waiting this long past the last scripted key has hung: the test stops.
  int64_t starveLimitMs = 6LL * 3600 * 1000;

 private:
  void Deliver();
  void CheckStarved();
  void PollIo(int timeoutMs);

  int64_t startMsOfDay_;
  int64_t startDays_;       // days since 1970-01-01 of the start date
  int64_t ms_ = 0;          // virtual ms since the start
  int64_t lastKeyMs_ = 0;
  std::multimap<int64_t, KeyEvent> script_;
  Keyboard* keyboard_ = nullptr;
};

}  // namespace kit
