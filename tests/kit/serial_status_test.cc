// The serial kit's status word and breaks, on a line the test drives by hand (put in the place
// of the built-in modem): line errors are reported once, a break lasts its ticks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/host/virtual_host.hh"
#include "kit/kit.hh"
#include "kit/serial/serial.hh"
#include "kit/serial/serial_line.hh"
#include "support/env_var.hh"

namespace {

namespace ks = kit::serial;

class HandLine : public kit::SerialLine {
 public:
  // Points at the line the kit opened most recently, so the test can reach a line that the kit
  // owns. The destructor clears it whenever any HandLine is destroyed.
  static inline HandLine* last = nullptr;

  explicit HandLine(kit::Host& host) : host_(host) {}
  ~HandLine() override { last = nullptr; }
  // Has the opener signature that SetModemLineOpener takes. It always reports kOk, leaves the
  // error-text argument untouched, and records the new line in last before handing ownership to
  // the kit.
  static std::unique_ptr<kit::SerialLine> Open(kit::Host& host, int* code, std::string*) {
    auto line = std::make_unique<HandLine>(host);
    last = line.get();
    *code = ks::kOk;
    return line;
  }

  // Fd is -1 and Wanted asks for no events, so there is nothing here to poll. The test's data
  // reach the kit through Pump.
  int Fd() const override { return -1; }
  short Wanted(kit::ByteRing&, kit::ByteRing&, uint16_t&) override { return 0; }
  // Queued errors are or-ed into the caller's status and then cleared, so each error is handed
  // over at one pump. The queued text is moved into rx the same way, so a byte set once arrives
  // once.
  void Pump(kit::ByteRing& rx, kit::ByteRing&, uint16_t& status) override {
    status |= errors;
    errors = 0;
    rx.Put(reinterpret_cast<const uint8_t*>(incoming.data()), incoming.size());
    incoming.clear();
  }
  bool Lost() const override { return lost; }
  std::string Error() const override { return ""; }
  kit::LineParameters Apply(const kit::LineParameters& p) override { return p; }
  kit::LineParameters Current() override { return {}; }
  uint8_t ModemBits() override { return 0; }
  // The tick stored here lets the break test measure how long the break lasted, from the
  // difference between the on and off entries.
  void SetBreak(bool on) override { breaks.emplace_back(on, host_.Ticks()); }
  void FlushInput() override {}
  void FlushOutput() override {}

  uint16_t errors = 0;        // or-ed into the status word at the next pump
  std::string incoming;       // received at the next pump
  bool lost = false;
  std::vector<std::pair<bool, uint32_t>> breaks;  // break on or off, at which tick

 private:
  kit::Host& host_;
};

class SerialStatusTest : public ::testing::Test {
 protected:
  // The opener must be installed before OpenPort so that port 1, set to "modem" through
  // QUOREL_COM1, is opened by HandLine::Open. A null last would mean some other line was opened.
  void SetUp() override {
    kit::SetModemLineOpener(HandLine::Open);
    ASSERT_EQ(serial.OpenPort(1, 1000, 256, 0, 0), ks::kOk);
    ASSERT_NE(HandLine::last, nullptr);
  }
  // Resetting the opener keeps HandLine from being handed to tests that run after this fixture.
  void TearDown() override { kit::SetModemLineOpener(nullptr); }

  // Members are built in declaration order, so this variable is set before kit is constructed and
  // is restored only after kit is destroyed.
  testing_support::EnvVar com1{"QUOREL_COM1", "modem"};
  kit::HeadlessKit kit;
  kit::SerialKit& serial = kit.serial();
};

TEST_F(SerialStatusTest, LineErrorsAreReportedOnceByTheNextRead) {
  struct Case {
    uint16_t error;
    uint8_t lineBit;  // how ModemLineStatus shows it until it is read
  };
  // Each error value is paired with the bit that ModemLineStatus shows for it while that error is
  // still unread.
  const Case cases[] = {{ks::kOverflow, ks::kOverrunSeen}, {ks::kLineError, ks::kFramingSeen},
                        {ks::kBreak, ks::kBreakSeen}};
  for (bool byBlock : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.error) + (byBlock ? " ReadBlock" : " ReadChar"));
      HandLine::last->errors = c.error;
      HandLine::last->incoming = "x";
      int waiting = 0;
      uint16_t status = 0;
      for (int i = 0; i < 2; ++i) {  // InputCount shows it and leaves it
        serial.InputCount(1, &waiting, &status);
        EXPECT_EQ(status, c.error);
      }
      EXPECT_EQ(waiting, 1);
      EXPECT_TRUE(serial.ModemLineStatus(1).line & c.lineBit);
      uint8_t b[4];
      int taken = 0;
      // Both read paths must hand over the pending error together with the byte that came in with
      // it.
      if (byBlock) EXPECT_EQ(serial.ReadBlock(1, 4, b, &taken, &waiting, &status), ks::kOk);
      else EXPECT_EQ(serial.ReadChar(1, b, &status), ks::kOk);
      EXPECT_EQ(status, c.error);
      EXPECT_EQ(b[0], 'x');
      // With the single byte taken, nothing is left to read. A zero status here shows that the
      // error went out with the earlier read and not again.
      EXPECT_EQ(serial.ReadChar(1, b, &status), ks::kNothingWaiting);
      EXPECT_EQ(status, 0) << "reported once";
      EXPECT_FALSE(serial.ModemLineStatus(1).line & c.lineBit);
    }
  }
  // Dropping the input drops a pending error with it.
  HandLine::last->errors = ks::kLineError;
  EXPECT_EQ(serial.DiscardInput(1), ks::kOk);
  int waiting = 0;
  uint16_t status = 0;
  // A zero status here shows that the error queued before DiscardInput was dropped rather than
  // reported.
  serial.InputCount(1, &waiting, &status);
  EXPECT_EQ(status, 0);
}

TEST_F(SerialStatusTest, ABreakLastsItsTicksWhileTheHostRuns) {
  int idles = 0;
  // The idle counter shows that SendBreak keeps running the host while it waits out the break,
  // instead of returning at once.
  kit.vhost().onIdle = [&idles] { ++idles; };
  uint32_t start = kit.host().Ticks();
  EXPECT_EQ(serial.SendBreak(1, 10), ks::kOk);
  const auto& breaks = HandLine::last->breaks;
  ASSERT_EQ(breaks.size(), 2u);
  EXPECT_TRUE(breaks[0].first);
  EXPECT_EQ(breaks[0].second, start);
  EXPECT_FALSE(breaks[1].first);
  EXPECT_EQ(breaks[1].second - breaks[0].second, 10u);
  EXPECT_GE(idles, 10);

  // Port 2 was never opened and port 0 is out of range, so neither call reaches a line. On a lost
  // line the call fails before SetBreak, so the break count stays at 2.
  EXPECT_EQ(serial.SendBreak(2, 10), ks::kNotOpen);
  EXPECT_EQ(serial.SendBreak(0, 10), ks::kInvalidPortNumber);
  HandLine::last->lost = true;
  EXPECT_EQ(serial.SendBreak(1, 10), ks::kLineLost);
  EXPECT_EQ(breaks.size(), 2u) << "no break on a lost line";
}

}  // namespace
