// The engine's checks and waits, and the sender and receiver against a far end played on
// virtual time: result codes, retries, duplicates, padding, cancels and time-outs.
#include <gtest/gtest.h>


#include "kit/serial/serial_line.hh"
#include "scripted_line.hh"
#include "screen/keys.hh"
#include "support/env_var.hh"
#include "support/headless_app.hh"
#include "xfer/xmodem.hh"
#include "xfer/xmodem_receive.hh"
#include "xfer/xmodem_send.hh"

namespace {

using namespace xfer_test;
using quorel::XmodemParams;

// Control bytes of the protocol as the scripted far end sends them: ACK, NAK, EOT and CAN.
const std::string kAck = "\x06", kNak = "\x15", kEot = "\x04", kCan = "\x18";

struct Far : testing_support::HeadlessApp {
  // initial goes out as soon as virtual time passes the open, and each later reply goes out once
  // per batch of bytes the program sends.
  Far(int kind, int retryLimit, std::string initial = "", std::deque<std::string> replies = {}) : com1("QUOREL_COM1", "modem") {
    script->initial = std::move(initial);
    script->replies = std::move(replies);
    script->host = &kit.vhost();
    // Setting openedMs to now makes initial come on the first pump after any virtual time has
    // passed.
    script->openedMs = kit.vhost().Millis();
    NextScript() = script;
    kit::SetModemLineOpener(OpenScriptedLine);
    app.setup.portNumber = 1;
    kit.serial().OpenPort(1, 4096, 4096, 0, 0);
    quorel::XmodemInit(app, 1, p());
    if (kind > 0) quorel::XmodemSelectCrc(app, kind, p());
    // Set last, so the test's limit holds whatever XmodemInit and XmodemSelectCrc stored.
    p().retryLimit = uint16_t(retryLimit);
  }
  XmodemParams& p() { return app.xfer.transferParams; }
  // A block as the far end sends it; `spoil` changes its check.
  std::string Frame(uint8_t number, const std::string& data, bool spoil = false) {
    std::string block = data;
    block.resize(128, '\0');
    uint16_t check = 0;
    quorel::ComputeCheck(app, reinterpret_cast<const uint8_t*>(block.data()), p(), &check);
    // Flipping the lowest bit makes the check wrong, so the program must reject the block.
    if (spoil) check ^= 1;
    std::string f{char(1), char(number), char(255 - number)};
    f += block;
    // A checksum frame carries one check byte (132 bytes in all); a CRC frame carries the high
    // byte first, then the low byte (133 bytes).
    if (p().checkKind != 0) f.push_back(char(check >> 8));
    f.push_back(char(check));
    return f;
  }
  bool ScreenShows(const std::string& text) {
    // Unlike Saw in the screen tests, this looks only at the screen as it is now.
    for (int r = 1; r <= 25; ++r)
      if (Row(r).find(text) != std::string::npos) return true;
    return false;
  }
  testing_support::EnvVar com1;
  std::shared_ptr<Script> script = std::make_shared<Script>();
};

TEST(XmodemCheck, KnownValues) {
  struct Case {
    std::string data;
    uint16_t sum, crc1, crc2;
  };
  // Each case lists the checksum, CRC kind 1 and CRC kind 2. The checksum is the byte sum kept to
  // 8 bits: "abc" is 0x61+0x62+0x63 = 0x126, giving 0x26.
  const Case cases[] = {
      {"123456789", 0xDD, 0x31C3, 0xFEE8},
      {"abc", 0x26, 0x9DD6, 0xCADB},
      {std::string(128, '\0'), 0, 0, 0},
  };
  testing_support::HeadlessApp h;
  for (const Case& c : cases) {
    XmodemParams p;
    ASSERT_EQ(quorel::XmodemInit(h.app, 1, p), 0);
    // blockSize is set to the data length, so the check covers just these bytes and not a whole
    // 128-byte block.
    p.blockSize = uint16_t(c.data.size());
    const auto* d = reinterpret_cast<const uint8_t*>(c.data.data());
    uint16_t v = 0;
    EXPECT_EQ(quorel::ComputeCheck(h.app, d, p, &v), 0);
    EXPECT_EQ(v, c.sum) << c.data;
    for (int kind : {1, 2}) {
      quorel::XmodemSelectCrc(h.app, kind, p);
      EXPECT_EQ(quorel::ComputeCheck(h.app, d, p, &v), 0);
      EXPECT_EQ(v, kind == 1 ? c.crc1 : c.crc2) << c.data << " kind " << kind;
    }
  }
  XmodemParams p;
  // Port 5 is refused with kBadPort; p is then reused with checkKind 3, beyond the two CRC kinds,
  // for which ComputeCheck must return 52.
  EXPECT_EQ(quorel::XmodemInit(h.app, 5, p), quorel::xmodem::kBadPort);
  p.checkKind = 3;
  uint16_t v;
  EXPECT_EQ(quorel::ComputeCheck(h.app, reinterpret_cast<const uint8_t*>("x"), p, &v), 52);
}

TEST(XmodemWait, EndsAtItsDeadlineAcrossMidnightAndTakesEscAsCancel) {
  struct Case {
    kit::ClockTime start;
    std::string initial;
    bool esc;
    bool atOnce;  // the byte is there before the wait starts
    int code;
    int64_t ms;  // virtual time the wait took, at most
  };
  const kit::ClockTime ten{1990, 7, 3, 10, 0, 0, 0};
  // Two starts near midnight make the 10 s deadline cross midnight or land exactly on it; the
  // other cases start at ten o'clock. Esc comes at 3 s, and an ACK already waiting must end the
  // wait at once.
  const Case cases[] = {
      {{1990, 7, 3, 23, 59, 55, 0}, "", false, false, 10, 10000},
      {{1990, 7, 3, 23, 59, 50, 0}, "", false, false, 10, 10000},  // deadline exactly midnight
      {ten, "x", false, true, 10, 10000},   // a stray byte in the first pass
      {ten, "x", false, false, 62, 10000},  // a stray byte in the last pass
      {ten, "", true, false, 0, 3000},
      {ten, "\x06", false, true, 0, 0},
  };
  for (const Case& c : cases) {
    testing_support::EnvVar com1("QUOREL_COM1", "modem");
    testing_support::HeadlessApp h(c.start);
    auto s = std::make_shared<Script>();
    s->initial = c.initial;
    s->host = &h.kit.vhost();
    // -1 lets Pump release the initial byte before any time passes; otherwise it waits for virtual
    // time to move past the open.
    s->openedMs = c.atOnce ? -1 : h.kit.vhost().Millis();
    NextScript() = s;
    kit::SetModemLineOpener(OpenScriptedLine);
    ASSERT_EQ(h.kit.serial().OpenPort(1, 512, 512, 0, 0), 0);
    XmodemParams p;
    quorel::XmodemInit(h.app, 1, p);
    if (c.esc) h.kit.Keys({kit::Plain(27)}, 3000);
    uint8_t ch = 0;
    const int64_t t0 = h.kit.vhost().Millis();
    // Only ACK is accepted here, with a wait of 10; the case bounds of 9000 to 10000 ms put that
    // wait at about ten seconds.
    EXPECT_EQ(quorel::WaitForChar(h.app, std::string(1, '\x06'), p, &ch, 10), c.code);
    EXPECT_LE(h.kit.vhost().Millis() - t0, c.ms);
    // For codes 10 and 62, the lower bound shows the wait ran close to its full length rather than
    // quitting early.
    EXPECT_GE(h.kit.vhost().Millis() - t0, c.code == 10 || c.code == 62 ? 9000 : 0);
    if (c.esc) {
      EXPECT_EQ(ch, p.canChar);
    }
  }
}

struct SendCase {
  const char* name;
  size_t size;
  int kind, retries;
  std::string initial;
  std::deque<std::string> replies;
  int64_t escAtMs;  // 0: no Esc
  int code;
  int counter;
  int frames;  // blocks on the wire, repeats included
};

TEST(XmodemSend, AgainstScriptedReceiver) {
  // A NAK start makes the sender use the checksum; any other start uses CRC. The Esc at 15000 ms
  // falls while the only block waits for an answer that never comes.
  const SendCase cases[] = {
      {"empty file", 0, 1, 12, "C", {kAck}, 0, 0, 0, 0},
      {"129 bytes", 129, 0, 12, kNak, {kAck, kAck, kAck}, 0, 0, 2, 2},
      {"NAK then ACK", 10, 1, 12, "C", {kNak, kAck, kAck}, 0, 0, 1, 2},
      // The far end's NAK comes in the last pass of the first wait.
      {"NAK under CRC-16", 10, 2, 2, kNak, {}, 0, 82, 0, 0},
      {"silent receiver", 10, 0, 2, "", {}, 0, 81, 0, 0},
      {"CAN at the start", 10, 0, 12, kCan, {}, 0, 99, 0, 0},
      {"CAN answers a block", 10, 1, 12, "C", {kCan}, 0, 68, 1, 1},
      {"block never acknowledged", 10, 1, 2, "C", {}, 0, 84, 1, 1},
      {"EOT never acknowledged", 10, 1, 12, "C", {kAck}, 0, 10, 1, 1},
      {"Esc while a block waits", 10, 1, 12, "C", {}, 15000, 68, 1, 1},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.name);
    Far far(c.kind, c.retries, c.initial, c.replies);
    far.dir.Write("out.bin", std::string(c.size, 'A'));
    if (c.escAtMs) far.kit.Keys({kit::Plain(27)}, c.escAtMs);
    uint16_t counter = 99;
    EXPECT_EQ(quorel::XmodemSend(far.app, "out.bin", far.p(), counter), c.code);
    EXPECT_EQ(counter, c.counter);
    const std::string& heard = far.script->heard;
    // 132 bytes for a checksum frame, 133 for a CRC frame.
    const size_t frameLen = c.kind ? 133 : 132;
    int frames = 0;
    // Counts whole frames laid back to back from the start of what was heard, and stops at the
    // first position without an SOH, so the trailing EOT is never counted.
    for (size_t i = 0; i + frameLen <= heard.size() && heard[i] == 1; i += frameLen) ++frames;
    EXPECT_EQ(frames, c.frames);
    if (c.size == 129) {
      // The second block: one data byte, then 0x00 up to 128.
      EXPECT_EQ(heard.substr(132 + 3, 128), std::string(1, 'A') + std::string(127, '\0'));
    }
    // The "EOT never acknowledged" case ends with 10, yet it must still show the OK message, as
    // code 0 does.
    const bool ok = c.code == 0 || c.code == 10;
    EXPECT_EQ(far.ScreenShows("File Transfer OK !  **"), ok);
    EXPECT_EQ(far.ScreenShows("** File Transfer  FAILED  **"), !ok);
  }
}

struct ReceiveCase {
  const char* name;
  int kind, retries;
  std::vector<std::string> replies;  // frames written as "1", "1bad", "2", "SOH", "EOT", "CAN"
  int64_t escAtMs;
  int code;
  std::string file;  // expected contents; "-" no file
};

TEST(XmodemReceive, AgainstScriptedSender) {
  // b is the five-byte second block filled with NUL to 128 bytes, as Frame does, so it equals what
  // the receiver stores.
  const std::string a(128, 'a'), b = std::string(5, 'b') + std::string(123, '\0');
  const ReceiveCase cases[] = {
      {"EOT as the first answer", 1, 12, {"EOT"}, 0, 0, "-"},
      {"two blocks", 0, 12, {"1", "2", "EOT"}, 0, 0, a + b},
      {"a repeated block", 1, 12, {"1", "1", "2", "EOT"}, 0, 0, a + b},
      {"a bad check, then good", 1, 12, {"1bad", "1", "EOT"}, 0, 0, a},
      // A block whose SOH was lost and whose next byte reads as EOT: asked for again.
      {"an EOT followed by more bytes", 1, 12, {"1", "EOT+", "2", "EOT"}, 0, 0, a + b},
      {"bad checksum on the last attempt", 0, 1, {"1bad"}, 0, 65, ""},
      {"bad CRC on the last attempt", 2, 1, {"1bad"}, 0, 66, ""},
      {"no block within 3 s of a NAK", 1, 3, {"1bad"}, 0, 10, ""},
      {"sender cancels", 1, 12, {"1", "CAN"}, 0, 67, a},
      {"header never comes", 1, 2, {"SOH"}, 0, 63, ""},
      {"silent sender", 1, 1, {}, 0, 61, "-"},
      {"Esc while waiting", 1, 12, {"1"}, 4000, 67, a},
  };
  for (const ReceiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Far far(c.kind, c.retries);
    for (const std::string& r : c.replies) {
      if (r == "EOT") far.script->replies.push_back(kEot);
      else if (r == "EOT+") far.script->replies.push_back(kEot + "\x02\xfd" + std::string(20, 'x'));
      else if (r == "CAN") far.script->replies.push_back(kCan);
      else if (r == "SOH") far.script->replies.push_back("\x01");
      else far.script->replies.push_back(far.Frame(uint8_t(r[0] - '0'), r[0] == '1' ? a : b.substr(0, 5), r.size() > 1));
    }
    if (c.escAtMs) far.kit.Keys({kit::Plain(27)}, c.escAtMs);
    uint16_t counter = 0;
    EXPECT_EQ(quorel::XmodemReceive(far.app, "in.bin", far.p(), counter), c.code);
    // "-" means the receiver must not have created the file at all, as when the first answer is
    // EOT or the sender stays silent.
    if (c.file == "-") EXPECT_FALSE(far.dir.Exists("in.bin"));
    else EXPECT_EQ(far.dir.Read("in.bin"), c.file);
    const bool ok = c.code == 0;
    EXPECT_EQ(far.ScreenShows("File Transfer OK !."), ok);
    EXPECT_EQ(far.ScreenShows("** File Transfer  FAILED  **"), !ok);
    // A failed transfer tells the sender with a CAN at the end.
    EXPECT_EQ(!far.script->heard.empty() && far.script->heard.back() == kCan[0], !ok);
  }
}

}  // namespace
