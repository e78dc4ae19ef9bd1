// Two ends of a serial link, each run by its own thread but one at a time, on one virtual clock
// that moves only when both ends wait: it then jumps to the earliest deadline or byte delivery.
// Time-outs of many seconds cost nothing, and a run depends only on its seed, never on the
// scheduler.
//
// Every byte an end sends passes a relay (a function of the test) that decides what the other
// end gets and when: the place for noise, losses, duplicates and stalls.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "kit/host/host.hh"
#include "kit/input/keyboard.hh"
#include "kit/kit.hh"
#include "kit/printer/printer.hh"
#include "kit/serial/serial.hh"
#include "kit/serial/serial_line.hh"
#include "kit/sound/sound.hh"

namespace xfer_test {

class Lockstep {
 public:
  // Bytes on their way to one end, each with the virtual ms from which it may be read.
  using Pipe = std::deque<std::pair<int64_t, uint8_t>>;
  // What end `from` sent, put into the pipe to the other end (now is the send time).
  using Relay = std::function<void(int from, uint8_t byte, int64_t now, Pipe& out)>;

  explicit Lockstep(Relay relay) : relay_(std::move(relay)) {}

  int64_t Now() const { return now_; }

  // Each end's thread calls Begin first: the ends then run one at a time, in a fixed order.
  void Begin(int end) { Wait(end, now_); }
  // Blocks end `end` until a byte may be read by it or the clock reaches `until`, and until it
  // has the turn.
  void Wait(int end, int64_t until) {
    std::unique_lock<std::mutex> l(mu_);
    // As the host's poll does: what has arrived goes into the ring first, and only a byte that
    // then finds room wakes the end.
    if (rings_[size_t(end)]) MoveIn(end, *rings_[size_t(end)]);
    wakeAt_[size_t(end)] = until;
    ++waiting_;
    if (turn_ == end) turn_ = -1;
    PassTurn();
    cv_.wait(l, [&] { return turn_ == end; });
    --waiting_;
    wakeAt_[size_t(end)] = LLONG_MAX;
  }
  // An end is done: the clock no longer waits for it.
  void Leave(int end) {
    std::lock_guard<std::mutex> l(mu_);
    done_[size_t(end)] = true;
    --running_;
    if (turn_ == end) turn_ = -1;
    PassTurn();
  }
  void Send(int from, const uint8_t* p, size_t n) {
    std::lock_guard<std::mutex> l(mu_);
    Pipe& out = pipes_[size_t(1 - from)];
    for (size_t i = 0; i < n; ++i) relay_(from, p[i], now_, out);
  }
  // Moves what end `end` may read now into its ring.
  void Receive(int end, kit::ByteRing& rx) {
    std::lock_guard<std::mutex> l(mu_);
    rings_[size_t(end)] = &rx;
    MoveIn(end, rx);
  }
  // Drops what has arrived for the end (the driver's buffer); later bytes stay on their way.
  void Flush(int end) {
    std::lock_guard<std::mutex> l(mu_);
    Pipe& in = pipes_[size_t(end)];
    while (!in.empty() && in.front().first <= now_) in.pop_front();
  }

 private:
  void MoveIn(int end, kit::ByteRing& rx) {
    Pipe& in = pipes_[size_t(end)];
    while (!rx.Full() && !in.empty() && in.front().first <= now_) {
      rx.Push(in.front().second);
      in.pop_front();
    }
  }
  bool CanGoOn(int e) const {
    const Pipe& in = pipes_[size_t(e)];
    const bool room = !rings_[size_t(e)] || !rings_[size_t(e)]->Full();
    return !done_[size_t(e)] && ((room && !in.empty() && in.front().first <= now_) || wakeAt_[size_t(e)] <= now_);
  }
  // Once every end that runs is waiting: the first that can go on gets the turn; when none
  // can, the clock jumps to the earliest deadline or delivery.
  void PassTurn() {
    if (turn_ != -1 || waiting_ < running_ || running_ == 0) return;
    for (;;) {
      for (int e = 0; e < 2; ++e)
        if (CanGoOn(e)) {
          turn_ = e;
          cv_.notify_all();
          return;
        }
      int64_t next = LLONG_MAX;
      for (size_t e = 0; e < 2; ++e) {
        if (done_[e]) continue;
        next = std::min(next, wakeAt_[e]);
        if (!pipes_[e].empty()) next = std::min(next, pipes_[e].front().first);
      }
      now_ = std::max(next, now_ + 1);
    }
  }

  Relay relay_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::atomic<int64_t> now_{0};
  int running_ = 2, waiting_ = 0, turn_ = -1;
  std::array<int64_t, 2> wakeAt_{LLONG_MAX, LLONG_MAX};
  std::array<bool, 2> done_{false, false};
  std::array<Pipe, 2> pipes_;
  std::array<kit::ByteRing*, 2> rings_{nullptr, nullptr};  // each end's receive ring
};

class LockstepHost : public kit::Host {
 public:
  LockstepHost(Lockstep& link, int end) : link(link), end(end) {}
  uint32_t Ticks() override { return kit::TicksOfDay(MsOfDay()); }
  kit::ClockTime Now() override {
    int64_t ms = MsOfDay();
    return kit::ClockTime{1990, 7, 3, int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms / 10 % 100)};
  }
  void Idle() override {
    int64_t ms = MsOfDay();
    IdleFor(int(kit::MsOfTicks(kit::TicksOfDay(ms) + 1) - ms));
  }
  void IdleFor(int maxMs) override { link.Wait(end, link.Now() + std::max(1, maxMs)); }
  void Sleep(int ms) override {
    const int64_t until = link.Now() + ms;
    while (link.Now() < until) link.Wait(end, until);
  }
  void Service() override {}

  Lockstep& link;
  const int end;

 private:
  // From 10:00 on; a run never reaches midnight.
  int64_t MsOfDay() const { return 36000000 + link.Now(); }
};

// The serial line of one end: what it sends goes through the relay, what it reads comes
// from its pipe.
class LockstepLine : public kit::SerialLine {
 public:
  LockstepLine(Lockstep& link, int end) : link_(link), end_(end) {}
  int Fd() const override { return -1; }
  short Wanted(kit::ByteRing&, kit::ByteRing&, uint16_t&) override { return 0; }
  void Pump(kit::ByteRing& rx, kit::ByteRing& tx, uint16_t&) override {
    while (!tx.Empty()) {
      auto [p, n] = tx.Front();
      link_.Send(end_, p, n);
      tx.Drop(n);
    }
    link_.Receive(end_, rx);
  }
  bool Lost() const override { return false; }
  std::string Error() const override { return ""; }
  kit::LineParameters Apply(const kit::LineParameters& p) override { return params_ = p; }
  kit::LineParameters Current() override { return params_; }
  uint8_t ModemBits() override { return 0xB0; }
  void SetBreak(bool) override {}
  void FlushInput() override { link_.Flush(end_); }
  void FlushOutput() override {}

 private:
  Lockstep& link_;
  int end_;
  kit::LineParameters params_;
};

// A kit on the shared clock; its "modem" line is the link (install OpenLockstepLine first).
class LockstepKit : public kit::Kit {
 public:
  LockstepKit(Lockstep& link, int end) {
    host_ = std::make_unique<LockstepHost>(link, end);
    keyboard_ = std::make_unique<kit::Keyboard>(*host_);
    sound_ = std::make_unique<kit::RecordedSound>(&noTime_);
    serial_ = kit::MakeSerialKit(*host_);
    printers_ = kit::MakePrinterKit();
  }

 private:
  int64_t noTime_ = 0;
};

inline std::unique_ptr<kit::SerialLine> OpenLockstepLine(kit::Host& host, int* code, std::string*) {
  auto& h = static_cast<LockstepHost&>(host);
  *code = 0;
  return std::make_unique<LockstepLine>(h.link, h.end);
}

}  // namespace xfer_test
