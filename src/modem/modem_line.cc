// The virtual modem in-process, as the serial line "modem". Its time is the host's clock,
// so under the headless kit a test's virtual time drives rings, guard times and time-outs.
#include "modem/modem_line.hh"

#include <poll.h>

#include "kit/serial/serial_line.hh"
#include "modem/modem_virtual.hh"

namespace modem {

using kit::ByteRing;
using kit::Host;
using kit::LineParameters;
using kit::SerialLine;
namespace serial = kit::serial;
using kit::kTicksPerDay;

namespace {

class ModemLine : public SerialLine {
 public:
  explicit ModemLine(Host& host) : host_(host), lastTick_(host.Ticks()) {}

  int Fd() const override { return modem_.PollFd(); }
  // Asked before every host poll: the modem's timers run here, so rings and answers come
  // while the program waits elsewhere.
  short Wanted(ByteRing& rx, ByteRing& tx, uint16_t& status) override {
    Pump(rx, tx, status);
    return POLLIN;
  }
  void Pump(ByteRing& rx, ByteRing& tx, uint16_t&) override { modem_.Run(Now(), tx, rx); }
  bool Lost() const override { return false; }
  std::string Error() const override { return modem_.ListenError(); }
  LineParameters Apply(const LineParameters& p) override {
    params_ = p;
    modem_.SetTerminalSpeed(p.baudRate);
    return p;
  }
  LineParameters Current() override { return params_; }
  uint8_t ModemBits() override {
    return uint8_t(serial::kDataSetReady | serial::kClearToSend | (modem_.Carrier() ? serial::kCarrier : 0));
  }
  void SetBreak(bool on) override {
    if (on) modem_.SendBreak();
  }
  void FlushInput() override { modem_.DropOutput(); }
  void FlushOutput() override {}

 private:
  // Milliseconds on the host's clock, counted on across midnight.
  int64_t Now() {
    uint32_t t = host_.Ticks();
    ticks_ += (t + kTicksPerDay - lastTick_) % kTicksPerDay;
    lastTick_ = t;
    return kit::MsOfTicks(ticks_);
  }

  Host& host_;
  uint32_t lastTick_;
  int64_t ticks_ = 0;
  VirtualModem modem_;
  LineParameters params_;
};

}  // namespace

std::unique_ptr<SerialLine> OpenModemLine(Host& host, int* code, std::string*) {
  *code = serial::kOk;
  return std::make_unique<ModemLine>(host);
}

}  // namespace modem
