// A headless kit on the real clock: no terminal, the screen is only the model, and every
// wait blocks in poll() on the registered lines. For transfers with a real peer (lrzsz, a
// second copy of the program, a relay), where virtual time would run out under the bytes.
#pragma once

#include <time.h>

#include <memory>

#include "kit/host/host.hh"
#include "kit/input/keyboard.hh"
#include "kit/kit.hh"
#include "kit/printer/printer.hh"
#include "kit/serial/serial.hh"
#include "kit/sound/sound.hh"

namespace testing_support {

class RealTimeHost : public kit::Host {
 public:
  uint32_t Ticks() override { return kit::TicksOfDay(MsOfDay()); }
  kit::ClockTime Now() override {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t;
    localtime_r(&ts.tv_sec, &t);
    return kit::ClockTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                          int(ts.tv_nsec / 10000000)};
  }
  void Idle() override {
    int64_t ms = MsOfDay();
    int64_t next = kit::MsOfTicks(kit::TicksOfDay(ms) + 1);
    io_.Poll(int(std::max<int64_t>(1, next - ms)), {}, nullptr);
  }
  void IdleFor(int maxMs) override { io_.Poll(maxMs < 1 ? 1 : maxMs, {}, nullptr); }
  void Sleep(int ms) override {
    int64_t end = Monotonic() + ms;
    for (int64_t now = Monotonic(); now < end; now = Monotonic()) io_.Poll(int(end - now), {}, nullptr);
  }
  // As the program's own host: at most one look every few ms, so a key check per block does
  // not cost a system call.
  void Service() override {
    int64_t now = Monotonic();
    if (now - lastServiceMs_ < 4) return;
    lastServiceMs_ = now;
    io_.Poll(0, {}, nullptr);
  }
  int64_t msNow = 0;  // for the recorded tones

 private:
  int64_t lastServiceMs_ = 0;
  int64_t MsOfDay() {
    kit::ClockTime t = Now();
    return ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.hundredths * 10;
  }
  static int64_t Monotonic() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
  }
};

class RealTimeKit : public kit::Kit {
 public:
  RealTimeKit() {
    auto h = std::make_unique<RealTimeHost>();
    const int64_t* ms = &h->msNow;
    host_ = std::move(h);
    keyboard_ = std::make_unique<kit::Keyboard>(*host_);
    sound_ = std::make_unique<kit::RecordedSound>(ms);
    serial_ = kit::MakeSerialKit(*host_);
    printers_ = kit::MakePrinterKit();
  }
};

}  // namespace testing_support
