// The virtual modem's behaviour without a network: its commands as a table of what is typed
// and what the modem answers, then calls, the escape and ringing on a fake telephone line
// with a clock the test moves.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modem/modem_core.hh"
#include "modem/modem_dial.hh"
#include "modem/modem_parser.hh"
#include "modem/modem_telnet.hh"
#include "support/paths.hh"

namespace {

using modem::ModemCore;

// Stands in for the telephone line: it records each dial string, counts answers and hang-ups, and
// gathers every byte the modem sends to the far end, so a test reads the modem's requests back
// from these fields. Answer always reports success.
struct FakePhone : modem::ModemPhone {
  std::vector<std::string> dialled;
  int answered = 0, hangUps = 0;
  std::string sent;
  void Dial(const std::string& d) override { dialled.push_back(d); }
  // The comma operator counts the answer first, then yields true.
  bool Answer() override { return ++answered, true; }
  void HangUp() override { ++hangUps; }
  void Send(const uint8_t* p, size_t n) override { sent.append(reinterpret_cast<const char*>(p), n); }
};

// A modem on a fake line with its own clock (ms).
struct Bench {
  FakePhone phone;
  // Members are built in declaration order, so phone already exists when the modem is handed a
  // reference to it, and both live and die with the Bench.
  ModemCore modem{phone};
  int64_t now = 1000000;

  // The modem only sees time move here. Each Pass sets the clock and ticks the modem once, so
  // think delays, the S7 wait, ring periods and escape guard times are judged at the moment of
  // that Tick.
  void Pass(int64_t ms) {
    now += ms;
    modem.Tick(now);
  }
  // Types text a byte per millisecond (waiting while the modem thinks), then lets settleMs pass.
  std::string Type(const std::string& text, int64_t settleMs = 300) {
    for (char c : text) {
      Pass(1);
      while (!modem.TakesInput(now)) Pass(10);
      modem.FromTerminal(uint8_t(c), now);
    }
    // The default of 300 ms is long enough for every answer in the table test to be out. A settle
    // of 0 leaves only the echo, as the think-time test shows.
    Pass(settleMs);
    return Said();
  }
  // Hands back everything said so far and empties the modem's output, so each call sees only what
  // came since the last one.
  std::string Said() {
    std::string s = modem.Output();
    modem.Output().clear();
    return s;
  }
  // Dials, reports the far end as connected, and ticks 1 ms so the CONNECT result is said, then
  // throws that result away. The modem is left online with empty output, and the last tick was
  // only 1 ms ago, which matters to the escape guard times.
  void Connect() {
    Type("ATDT5550123\r");
    modem.CallConnected(now);
    Pass(1);
    Said();
  }
};

// Word results are framed by CR LF on both sides. In numeric mode (V0) the tests expect a digit
// and a lone CR instead, as in "0\r".
const std::string kOk = "\r\nOK\r\n", kError = "\r\nERROR\r\n", kNoCarrier = "\r\nNO CARRIER\r\n";

TEST(ModemCommandsTest, AnswersAsATable) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // typed first, answers ignored
    std::string typed;
    std::string answer;               // everything said back, echo included
  };
  // Each answer is the whole output for the typed line: the echo unless E0, then the results.
  // Register queries answer three digits between CR LFs, so S7=45 then S7? gives "\r\n045\r\n"
  // before OK. A query with no register named reads the one named last, so S9=7? gives 007. After
  // ATZ or &F, S7 reads 030 and S12 reads 050 again. A/ repeats the previous line without needing
  // a carriage return.
  const Case cases[] = {
      {"plain AT", {}, "AT\r", "AT\r" + kOk},
      {"lower case", {}, "at\r", "at\r" + kOk},
      {"noise before AT is echoed and skipped", {}, "xyAT\r", "xyAT\r" + kOk},
      {"numeric results", {}, "ATV0\r", "ATV0\r0\r"},
      {"numeric error", {"ATV0\r"}, "ATY\r", "ATY\r4\r"},
      {"echo off", {"ATE0\r"}, "AT\r", kOk},
      {"quiet", {"ATQ1\r"}, "AT\r", "AT\r"},
      {"register set and query", {}, "ATS7=45S7?\r", "ATS7=45S7?\r\r\n045\r\n" + kOk},
      {"query of the register named last", {}, "ATS9=7?\r", "ATS9=7?\r\r\n007\r\n" + kOk},
      {"query in numeric mode", {"ATV0\r"}, "ATS0?\r", "ATS0?\r000\r\n0\r"},
      {"blanks are ignored", {}, "AT S7 = 12 S7?\r", "AT S7 = 12 S7?\r\r\n012\r\n" + kOk},
      {"register out of range", {}, "ATS256=1\r", "ATS256=1\r" + kError},
      {"value out of range", {}, "ATS0=256\r", "ATS0=256\r" + kError},
      {"X out of range", {}, "ATX5\r", "ATX5\r" + kError},
      {"E out of range", {}, "ATE2\r", "ATE2\r" + kError},
      {"unknown letter", {}, "ATY\r", "ATY\r" + kError},
      {"unknown & command", {}, "AT&Q\r", "AT&Q\r" + kError},
      {"& alone", {}, "AT&\r", "AT&\r" + kError},
      {"digit where a command belongs", {}, "AT5\r", "AT5\r" + kError},
      {"the program's set-up string", {}, "ATS0=0S8=2S6=2S7=30S9=6S10=14M1L2B1&L0\r",
       "ATS0=0S8=2S6=2S7=30S9=6S10=14M1L2B1&L0\r" + kOk},
      {"the program's numeric switch", {}, "ATV0X4\r", "ATV0X4\r0\r"},
      {"the second half of a split set-up", {"ATV0\r"}, "ATS10=14M   B0&L1\r", "ATS10=14M   B0&L1\r0\r"},
      {"info", {}, "ATI\r", "ATI\r\r\n2400\r\n" + kOk},
      {"reset gives words and echo back", {"ATV0E0\r"}, "ATZ\r", kOk},
      {"reset restores the registers", {"ATS7=99\r", "ATZ\r"}, "ATS7?\r", "ATS7?\r\r\n030\r\n" + kOk},
      {"&F restores too", {"ATS12=9\r"}, "AT&FS12?\r", "AT&FS12?\r\r\n050\r\n" + kOk},
      {"backspace rubs out", {}, "ATX\bV0\r", "ATX\bV0\r0\r"},
      {"A/ repeats the last line", {"ATS7?\r"}, "A/", "A/\r\n030\r\n" + kOk},
      {"back online without a call", {}, "ATO\r", "ATO\r" + kNoCarrier},
      {"answer without a ring", {}, "ATA\r", "ATA\r" + kNoCarrier},
      {"hang up when idle", {}, "ATH\r", "ATH\r" + kOk},
      {"over-long line", {}, "AT" + std::string(260, 'E') + "\r", "AT" + std::string(260, 'E') + "\r" + kError},
      {"a line after an error is fine", {"ATY\r"}, "AT\r", "AT\r" + kOk},
      {"plus signs in command state are just echoed", {}, "+++", "+++"},
  };
  // Each case gets a fresh Bench, so settings from one case never carry into the next. The before
  // lines are typed first and their answers are discarded.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    for (const std::string& line : c.before) b.Type(line);
    EXPECT_EQ(b.Type(c.typed), c.answer);
  }
}

// With no settle time only the echo is out. Both the OK and the return of TakesInput wait for
// kThinkMs of ticks.
TEST(ModemCommandsTest, AnswersComeAfterAShortThinkAndInputWaits) {
  Bench b;
  EXPECT_EQ(b.Type("AT\r", 0), "AT\r") << "only the echo at once";
  EXPECT_FALSE(b.modem.TakesInput(b.now));
  b.Pass(ModemCore::kThinkMs);
  EXPECT_EQ(b.Said(), kOk);
  EXPECT_TRUE(b.modem.TakesInput(b.now));
}

// The CONNECT word follows the terminal speed but stops at 2400, so 19200 still says 2400; 300 and
// X0 give CONNECT alone. In numeric mode 300, 1200 and 9600 give 1, 5 and 10.
TEST(ModemCommandsTest, ConnectCodeFollowsTheLineSpeed) {
  struct Case {
    int speed;
    const char* setup;
    std::string connect;
  };
  const Case cases[] = {
      {300, "AT\r", "\r\nCONNECT\r\n"},       {1200, "AT\r", "\r\nCONNECT 1200\r\n"},
      {2400, "AT\r", "\r\nCONNECT 2400\r\n"}, {19200, "AT\r", "\r\nCONNECT 2400\r\n"},
      {2400, "ATX0\r", "\r\nCONNECT\r\n"},    {300, "ATV0\r", "1\r"},
      {1200, "ATV0\r", "5\r"},                {9600, "ATV0\r", "10\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " " << c.setup);
    Bench b;
    b.modem.SetTerminalSpeed(c.speed);
    b.Type(c.setup);
    b.Type("ATDT5550123\r");
    // The phone gets the dial string without the D, here T5550123. A failing ASSERT leaves the
    // whole test, so later cases are skipped.
    ASSERT_EQ(b.phone.dialled, std::vector<std::string>{"T5550123"});
    b.modem.CallConnected(b.now);
    b.Pass(1);
    EXPECT_EQ(b.Said(), c.connect);
    EXPECT_TRUE(b.modem.Carrier());
  }
}

TEST(ModemCommandsTest, CallsThatFailOrEnd) {
  {
    SCOPED_TRACE("refused");
    Bench b;
    b.Type("ATD1\r");
    // A failed call is said as NO CARRIER straight away, with no Pass needed.
    b.modem.CallFailed(b.now);
    EXPECT_EQ(b.Said(), kNoCarrier);
    EXPECT_FALSE(b.modem.Carrier());
  }
  {
    SCOPED_TRACE("no answer within S7 seconds");
    Bench b;
    // With S7=2, only the echo is out 2000 ms after typing. NO CARRIER and a single hang-up follow
    // only after a further think time plus 10 ms.
    EXPECT_EQ(b.Type("ATS7=2D1\r", 2000), "ATS7=2D1\r");
    b.Pass(ModemCore::kThinkMs + 10);
    EXPECT_EQ(b.Said(), kNoCarrier);
    EXPECT_EQ(b.phone.hangUps, 1);
  }
  {
    SCOPED_TRACE("a key stops the dialing");
    Bench b;
    b.Type("ATD1\r");
    // Any key while dialling ends the call: the x is not echoed, the answer is NO CARRIER, and the
    // phone is hung up once.
    EXPECT_EQ(b.Type("x"), kNoCarrier);
    EXPECT_EQ(b.phone.hangUps, 1);
  }
  {
    SCOPED_TRACE("far end hangs up");
    Bench b;
    b.Connect();
    // The far end closing drops the carrier and reports NO CARRIER with no tick needed.
    b.modem.FarEndClosed();
    EXPECT_EQ(b.Said(), kNoCarrier);
    EXPECT_FALSE(b.modem.Carrier());
    EXPECT_EQ(b.Type("AT\r"), "AT\r" + kOk) << "back in command state";
  }
  {
    SCOPED_TRACE("no second call while one stands");
    Bench b;
    b.Connect();
    // Online, typed bytes go to the phone unchanged, and bytes from the far end, 0xFF included,
    // reach the terminal unchanged.
    b.Type("xyz");
    EXPECT_EQ(b.phone.sent, "xyz");
    uint8_t data[] = {'h', 'i', 0xFF};
    b.modem.FromFarEnd(data, 3);
    EXPECT_EQ(b.Said(), "hi\xff");
  }
}

// Three plus signs escape to online command state only with quiet time before the first, short
// gaps between them and quiet after the last. The call stays up and the signs are sent on either
// way.
TEST(ModemCommandsTest, EscapeNeedsItsGuardTimes) {
  struct Case {
    const char* what;
    int64_t quietBefore, gap, after;
    bool escapes;
  };
  const Case cases[] = {
      {"a second each side", 1100, 200, 1100, true},
      {"as the program does it: 18 ticks quiet, 7-tick gaps", 989, 385, 1099, true},
      {"typed right after data", 300, 200, 1100, false},
      {"signs too far apart", 1100, 1100, 1100, false},
      {"a byte follows too soon", 1100, 200, 500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    b.Connect();
    // There is no settle time, so quietBefore is counted from the last data byte.
    b.Type("data", 0);
    for (int i = 0; i < 3; ++i) {
      b.Pass(i == 0 ? c.quietBefore : c.gap);
      // The signs go straight to FromTerminal rather than through Type, so they arrive exactly at
      // the case's times without Type's extra 1 ms steps.
      b.modem.FromTerminal('+', b.now);
    }
    b.Pass(c.after);
    // A short after time means a byte breaks the guard; longer ones leave the line quiet. The 1100
    // ms that follows lets a completed escape report OK.
    if (c.after < 1000) b.modem.FromTerminal('x', b.now);
    b.Pass(1100);
    EXPECT_EQ(b.Said(), c.escapes ? kOk : "");
    EXPECT_EQ(b.modem.mode() == ModemCore::Mode::kOnlineCommand, c.escapes);
    EXPECT_TRUE(b.modem.Carrier()) << "the call stands either way";
    EXPECT_EQ(b.phone.sent.substr(0, 7), "data+++") << "the signs go to the far end too";
  }
  Bench b;
  b.Connect();
  // Connect's last tick was 1 ms ago, so there is no quiet time and the signs go out as data. The
  // following 1100 ms of quiet lets the next three escape.
  EXPECT_EQ(b.Type("+++", 1100), "") << "no quiet time before";
  b.Pass(1100);
  EXPECT_EQ(b.Type("+++", 1100), kOk);
  // ATO returns online and repeats the CONNECT result. The second escape then lets ATH end the
  // call with exactly one hang-up.
  EXPECT_EQ(b.Type("ATO\r"), "ATO\r\r\nCONNECT 2400\r\n");
  b.Pass(1100);
  EXPECT_EQ(b.Type("+++", 1100), kOk);
  EXPECT_EQ(b.Type("ATH\r"), "ATH\r" + kOk);
  EXPECT_FALSE(b.modem.Carrier());
  EXPECT_EQ(b.phone.hangUps, 1);
}

TEST(ModemCommandsTest, RingsAndAnswers) {
  {
    // With S0=2 the first RING is said on the first tick. The second ring, one kRingPeriodMs
    // later, answers the phone and says CONNECT 2400. A further incoming call is refused while
    // this call stands.
    SCOPED_TRACE("after S0 rings");
    Bench b;
    b.Type("ATS0=2\r");
    EXPECT_TRUE(b.modem.IncomingCall(b.now));
    b.Pass(1);
    EXPECT_EQ(b.Said(), "\r\nRING\r\n");
    b.Pass(ModemCore::kRingPeriodMs);
    EXPECT_EQ(b.Said(), "\r\nRING\r\n\r\nCONNECT 2400\r\n");
    EXPECT_EQ(b.phone.answered, 1);
    EXPECT_TRUE(b.modem.Carrier());
    EXPECT_FALSE(b.modem.IncomingCall(b.now)) << "busy";
  }
  {
    SCOPED_TRACE("by ATA, numeric");
    Bench b;
    b.Type("ATV0\r");
    b.modem.IncomingCall(b.now);
    b.Pass(1);
    EXPECT_EQ(b.Said(), "2\r");
    // In numeric mode RING is 2, and the connect after ATA is 10.
    EXPECT_EQ(b.Type("ATA\r"), "ATA\r10\r");
  }
  {
    SCOPED_TRACE("S0=0 never answers; the caller gives up");
    Bench b;
    b.modem.IncomingCall(b.now);
    for (int i = 0; i < 3; ++i) b.Pass(ModemCore::kRingPeriodMs);
    EXPECT_EQ(b.phone.answered, 0);
    // S1 counts the rings, three after three ring periods. CallerGone stops the rings and sets it
    // back to 0.
    EXPECT_EQ(b.modem.Register(1), 3);
    b.modem.CallerGone();
    b.Said();
    b.Pass(3 * ModemCore::kRingPeriodMs);
    EXPECT_EQ(b.Said(), "");
    EXPECT_EQ(b.modem.Register(1), 0);
  }
}

// Parsing splits a line without its AT into commands. Letters and & letters are upper-cased and
// blanks are skipped. A missing number is -1, as for H. S commands fill reg, with set and value or
// with query. D takes the rest of the line as it stands, spaces and semicolon included.
TEST(ModemParserTest, SplitsLinesIntoCommands) {
  using modem::AtCommand;
  auto letter = [](char n, int num) {
    AtCommand c;
    c.name = n;
    c.number = num;
    return c;
  };
  AtCommand s7;
  s7.name = 'S';
  s7.reg = 7;
  s7.set = true;
  s7.value = 30;
  AtCommand s9q;
  s9q.name = 'S';
  s9q.reg = 9;
  s9q.query = true;
  AtCommand ampL = letter('L', 1);
  ampL.amp = true;
  AtCommand dial;
  dial.name = 'D';
  dial.dial = "T 555-0123;";
  std::vector<AtCommand> got;
  ASSERT_TRUE(modem::ParseAtCommands("e1 V0S7=30S9?&l1H", &got));
  // got is compared whole after each parse, so the second parse must replace its contents rather
  // than add to them.
  EXPECT_EQ(got, (std::vector<AtCommand>{letter('E', 1), letter('V', 0), s7, s9q, ampL, letter('H', -1)}));
  ASSERT_TRUE(modem::ParseAtCommands("X4DT 555-0123;", &got));
  EXPECT_EQ(got, (std::vector<AtCommand>{letter('X', 4), dial}));
  // Rejected: & with no letter or with a digit, a digit or sign where a command letter belongs,
  // and a trailing &.
  for (const char* bad : {"&", "&1", "5", "!", "E1&"}) EXPECT_FALSE(modem::ParseAtCommands(bad, &got)) << bad;
}

// Each case is fed one byte per call, with its state kept in s. A doubled IAC gives one 0xFF. DO
// or WILL BINARY and WILL ECHO are agreed to, ECHO only the first time, and other options are
// refused with WONT or DONT. DONT for an option that is not on draws no reply. Subnegotiation, NOP
// and the NUL after CR are dropped from the data.
TEST(ModemTelnetTest, NegotiatesAndUnescapes) {
  using namespace modem::telnet;
  struct Case {
    std::string in, data, reply;
  };
  const std::string iac(1, char(kIac));
  auto cmd = [&](uint8_t verb, uint8_t opt) { return iac + char(verb) + char(opt); };
  const Case cases[] = {
      {"plain", "plain", ""},
      {iac + iac + "x", "\xffx", ""},
      {cmd(kDo, kBinary), "", cmd(kWill, kBinary)},
      {cmd(kWill, kBinary), "", cmd(kDo, kBinary)},
      {cmd(kWill, kEcho) + cmd(kWill, kEcho), "", cmd(kDo, kEcho)},  // answered once
      {cmd(kDo, 24), "", cmd(kWont, 24)},                              // terminal type: refused
      {cmd(kWill, 31), "", cmd(kDont, 31)},
      {cmd(kDont, kBinary), "", ""},                                   // not on: nothing to say
      {iac + char(kSb) + "\x18\x01" + iac + char(kSe) + "ok", "ok", ""},
      {iac + char(241) + "a", "a", ""},                                // NOP
      {std::string("a\r") + '\0' + "b", "a\rb", ""},                   // CR NUL
  };
  for (const Case& c : cases) {
    modem::TelnetState s;
    std::string data, reply;
    // Byte by byte as well as whole: commands split across reads must still be understood.
    for (char ch : c.in) {
      uint8_t b = uint8_t(ch);
      modem::TelnetReceive(s, &b, 1, &data, &reply);
    }
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(reply, c.reply);
  }
  // A far end that asks and never reads: the answers held for it stay within the bound.
  modem::TelnetState s;
  std::string data, reply;
  const std::string flood = [&] {
    std::string f;
    for (int i = 0; i < 10000; ++i) f += cmd(kDo, kEcho);
    return f;
  }();
  modem::TelnetReceive(s, reinterpret_cast<const uint8_t*>(flood.data()), flood.size(), &data, &reply);
  EXPECT_EQ(reply.size(), modem::kTelnetReplyLimit / 3 * 3);
  EXPECT_EQ(reply.substr(0, 3), cmd(kWont, kEcho));

  std::string out;
  const uint8_t send[] = {'a', 0xFF, 'b'};
  // Sending doubles each 0xFF, so the far end does not read it as IAC.
  modem::TelnetEscape(send, 3, &out);
  EXPECT_EQ(out, "a\xff\xff" "b");
}

// Only the regular file is read, and it is read whole. A device, a FIFO, a directory, a file one
// byte over kDirectoryFileLimit and a missing path each fail with a reason holding the listed
// text.
TEST(ModemDialTest, OnlyARegularFileOfSensibleSizeIsReadAsTheDirectory) {
  testing_support::ScratchDir dir;
  const std::string fifo = dir.path() + "/fifo", big = dir.path() + "/big", good = dir.path() + "/good";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // no writer: a blocking open would never return
  // One byte over the limit is the smallest size that must be refused.
  std::ofstream(big) << std::string(size_t(modem::kDirectoryFileLimit) + 1, '#');
  std::ofstream(good) << "1 = a:1\n";
  struct Case {
    std::string path;
    const char* why;  // null: read
  };
  const Case cases[] = {
      {good, nullptr},
      {"/dev/zero", "not a regular file"},
      {fifo, "not a regular file"},
      {dir.path(), "not a regular file"},
      {big, "larger than 1048576 bytes"},
      {dir.path() + "/missing", "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text, why;
    EXPECT_EQ(modem::ReadDirectoryFile(c.path, &text, &why), c.why == nullptr);
    if (c.why) EXPECT_NE(why.find(c.why), std::string::npos) << why;
    else EXPECT_EQ(text, "1 = a:1\n");
  }
}

// A leading T or P is dropped, and a number matches a directory entry whatever its dashes, spaces
// and brackets. An entry without a port gets 23, and anything else is taken as a host with an
// optional :port or [IPv6]:port. Unknown numbers, an empty string after T and a port that is not a
// number all fail.
TEST(ModemDialTest, NumbersHostsAndTheDirectory) {
  testing_support::ScratchDir dir;
  const std::string book = dir.path() + "/modems";
  // A line starting with #, and any text after #, is a comment; blanks around = are allowed.
  std::ofstream(book) << "# test directory\n555-0123 = 127.0.0.1:2323\n5550199=bbs.example.net # comment\n";
  struct Case {
    const char* dial;
    const char* host;  // null: reaches nothing
    const char* port;
  };
  const Case cases[] = {
      {"T555-0123", "127.0.0.1", "2323"}, {"P (555) 0123", "127.0.0.1", "2323"}, {"5550199", "bbs.example.net", "23"},
      {"Tbbs.example.org", "bbs.example.org", "23"}, {"T127.0.0.1:4000", "127.0.0.1", "4000"},
      {"[::1]:99", "::1", "99"},          {"5551111", nullptr, nullptr},          {"T", nullptr, nullptr},
      {"host:notaport", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    modem::DialTarget t;
    std::string why;
    bool ok = modem::InterpretDialString(c.dial, book, &t, &why);
    EXPECT_EQ(ok, c.host != nullptr) << c.dial << ": " << why;
    if (ok && c.host) {
      EXPECT_EQ(t.host, c.host) << c.dial;
      EXPECT_EQ(t.port, c.port) << c.dial;
    }
  }
}

}  // namespace
