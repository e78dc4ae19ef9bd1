// The modem command layer against a modem the test plays on a pty (exact bytes, answers in
// words or numbers, silence, chatter) and against the built-in virtual modem.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "comm/disconnect.hh"
#include "comm/modem.hh"
#include "comm/modem_fixture.hh"
#include "comm/scripted_modem.hh"
#include "kit/serial/serial.hh"
#include "kit/serial/serial_lock.hh"
#include "screen/helpers.hh"
#include "screen/text.hh"
#include "support/headless_app.hh"

namespace {

using namespace quorel;
using comm_test::EnvVar;
using comm_test::RowWatch;
using comm_test::ScriptedModem;
using kit::Plain;

// Open asserts inside a void helper, so a failed open returns from Open only. The test that called
// it carries on.
class ModemLayerTest : public comm_test::ModemFixture {
 protected:
  void Open() {
    ASSERT_TRUE(OpenPortForUse(app));
    ApplyLineSettings(app, 0);
  }
  int64_t Now() { return h.kit.vhost().Millis(); }
};

// Each case compares the exact bytes sent with the modem answering "0\r" to everything. The
// default register part, "ATS0=0S8=2S6=2S7=30S9=6", is 23 characters and goes out in one command.
// Setting S7 to 100 makes it 24, and it is split after S9. With every register at 255 the part is
// 32 characters and is split the same way.
TEST_F(ModemLayerTest, SetupSendsTheUsersRegistersInOneOrTwoCommands) {
  struct Case {
    const char* what;
    std::function<void(CommSetup&)> change;
    std::string sent;
  };
  const Case cases[] = {
      {"defaults: 23 characters up to S9, one command", [](CommSetup&) {},
       "ATS0=0S8=2S6=2S7=30S9=6S10=14M1L2B1&L0\r"},
      {"24 characters up to S9: split", [](CommSetup& s) { s.carrierWait = 100; },
       "ATS0=0S8=2S6=2S7=100S9=6\rATS10=14M1L2B1&L0\r"},
      {"speaker off, V.22, leased line", [](CommSetup& s) { s.speakerMode = 0, s.modulation1200 = 1, s.lineType = 1; },
       "ATS0=0S8=2S6=2S7=30S9=6S10=14M   B0&L1\r"},
      {"all registers at their largest", [](CommSetup& s) {
         s.ringsToAnswer = s.commaPause = s.dialToneWait = s.carrierWait = s.carrierRecognize = s.carrierLossHangup = 255;
       }, "ATS0=255S8=255S6=255S7=255S9=255\rATS10=255M1L2B1&L0\r"},
  };
  Open();
  modem.otherwise = "0\r";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetDefaults(app.setup);
    app.setup.portNumber = 2;
    c.change(app.setup);
    modem.heard.clear();
    // The flag is set beforehand so the check below can show that SetupModem cleared it.
    app.modem.modemSetupDone = true;
    EXPECT_TRUE(SetupModem(app, 13, 28));
    EXPECT_EQ(modem.heard, c.sent);
    EXPECT_FALSE(app.modem.modemSetupDone) << "cleared; the caller stores the result";
  }
}

TEST_F(ModemLayerTest, SetupWarnsWhenTheModemIsSilent) {
  h.kit.vhost().realMsPerIdle = 0;  // a silent line: nothing real to wait for
  Open();
  modem.silent = true;
  RowWatch row13(h.kit, 13), row14(h.kit, 14);
  size_t tones = h.ToneCount();
  EXPECT_FALSE(SetupModem(app, 13, 28));
  EXPECT_TRUE(row13.Saw("    Setting Up Modem.    "));
  EXPECT_TRUE(row13.Saw("     W A R N I N G !     "));
  EXPECT_TRUE(row14.Saw(" Modem Does Not Respond. "));
  // The warning sounds at least one tone.
  EXPECT_GT(h.ToneCount(), tones);
  EXPECT_EQ(h.Text(28, 13, 25), std::string(25, ' ')) << "the window is gone";
}

TEST_F(ModemLayerTest, CommandsAreCutToFortyCharactersAndPacedByTheirEcho) {
  Open();
  struct Case {
    std::string text, sent;
  };
  const std::string t39(39, 'A'), t40(40, 'B'), t45(45, 'C');
  // A 39-character command still gets its CR. At 40 characters the CR no longer fits and is
  // dropped, and 45 characters are cut to their first 40 with no CR.
  const Case cases[] = {{"ATZ", "ATZ\r"}, {t39, t39 + "\r"}, {t40, t40}, {t45, t45.substr(0, 40)}};
  for (const Case& c : cases) {
    modem.heard.clear();
    SendCommand(app, c.text);
    EXPECT_EQ(modem.heard, c.sent);
  }
  // A modem that never echoes costs 7 ticks a character.
  modem.echo = false;
  int64_t start = Now();
  SendCommand(app, "ATH");
  // The 4 characters are "ATH" plus its CR.
  EXPECT_NEAR(double(Now() - start), double(kit::MsOfTicks(4 * 7)), 4 * 60);
}

TEST_F(ModemLayerTest, ResetAcceptsAnAnswerInWordsButNumericResultsDoNot) {
  Open();
  modem.answers["ATZ"] = "\r\nOK\r\n";
  app.terminal.modemHalfDuplex = true;
  EXPECT_TRUE(ResetModem(app, false, 16, 24));
  EXPECT_TRUE(app.modem.modemResetDone);
  EXPECT_FALSE(app.terminal.modemHalfDuplex);

  // An OK in words does not count as an answer to ATV0X4. After two attempts the question comes
  // up, and the 'q' declines it.
  modem.answers["ATV0X4"] = "\r\nOK\r\n";
  modem.heard.clear();
  RowWatch window(h.kit, 16, 24, 34);
  h.kit.Keys({Plain('q')}, 8000);
  EXPECT_FALSE(SelectNumericResults(app));
  EXPECT_EQ(modem.heard, "ATV0X4\rATV0X4\r") << "two attempts, then the question";
  EXPECT_TRUE(window.Saw("     Modem Does Not Respond       "));
  EXPECT_TRUE(app.modem.modemResetDone) << "not touched";

  // Once the answer is the numeric "0\r", the same call succeeds.
  modem.answers["ATV0X4"] = "0\r";
  EXPECT_TRUE(SelectNumericResults(app));
}

TEST_F(ModemLayerTest, ResetAsksToRetryAndRetriesOnR) {
  h.kit.vhost().realMsPerIdle = 0;  // a silent line: nothing real to wait for
  Open();
  modem.silent = true;
  RowWatch rows(h.kit, 17, 24, 34);
  // The 'r' answers the first retry question, which starts a second round. The 'x' declines the
  // next question.
  h.kit.Keys({Plain('r')}, 10000);
  h.kit.Keys({Plain('x')}, 25000);
  EXPECT_FALSE(ResetModem(app, true, 16, 24));
  EXPECT_FALSE(app.modem.modemResetDone);
  EXPECT_EQ(modem.heard, "ATZ\r\r\rATZ\rATZ\r\r\rATZ\r") << "two rounds of two attempts, CRs between";
  EXPECT_TRUE(rows.Saw("  Press \"R\" to Retry Modem Reset. "));
  EXPECT_EQ(h.Text(24, 16, 34), std::string(34, ' ')) << "the window is gone";

  modem.heard.clear();
  // With false, there is one round of two attempts and no question.
  EXPECT_FALSE(ResetModem(app, false, 16, 24)) << "without asking";
  EXPECT_EQ(modem.heard, "ATZ\r\r\rATZ\r");
}

TEST_F(ModemLayerTest, EscEndsAWaitAndOtherKeysAreLost) {
  h.kit.vhost().realMsPerIdle = 0;  // a silent line: nothing real to wait for
  Open();
  modem.silent = true;
  // The 'a' before Esc and the 'b' after it are both gone once the wait ends, so no key is left
  // pending.
  h.kit.Keys({Plain('a'), Plain(27), Plain('b')}, 1000);
  int64_t start = Now();
  EXPECT_FALSE(WaitModemChar(app, 540).got);
  EXPECT_LT(Now() - start, 1200);
  EXPECT_FALSE(app.keyboard.KeyPressed());

  h.kit.Keys({Plain('a')}, 500);
  start = Now();
  EXPECT_FALSE(WaitModemChar(app, 36).got);
  // 36 ticks at no more than 19 per second take at least 1894 ms.
  EXPECT_GE(Now() - start, 36 * 1000 / 19) << "the wait ran its course";
  EXPECT_FALSE(app.keyboard.KeyPressed()) << "the key was dropped";

  // A character and Esc in the same pass: the wait ends, the character is not lost.
  h.kit.vhost().realMsPerIdle = 2;
  modem.silent = false;
  app.kit.serial().SendChar(2, 'x');
  int waiting = 0;
  uint16_t status = 0;
  // The host is idled until the 'x' is waiting in the port's input. Esc is pressed only after
  // that, so both are there in the same pass.
  for (int i = 0; i < 1000 && waiting == 0; ++i) {
    h.kit.host().Idle();
    app.kit.serial().InputCount(2, &waiting, &status);
  }
  h.kit.Keys({Plain(27)});
  ModemChar r = WaitModemChar(app, 36);
  EXPECT_TRUE(r.got);
  EXPECT_EQ(r.ch, 'x');
  EXPECT_FALSE(app.keyboard.KeyPressed());
}

// An answer of "0" or OK ends the hang-up after "+++ATH". An error answer, numeric or in words,
// brings one more ATH and a false result.
TEST_F(ModemLayerTest, HangUpWithAnAnsweringASilentAndAChattyModem) {
  Open();
  struct Case {
    const char* answer;
    bool ok;
    const char* heard;
  };
  const Case cases[] = {
      {"0\r", true, "+++ATH\r"},
      {"\r\nOK\r\n", true, "+++ATH\r"},  // a modem still answering in words
      {"\r\nERROR\r\n", false, "+++ATH\rATH\r"},
      {"4\r", false, "+++ATH\rATH\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    modem.otherwise = c.answer;
    modem.heard.clear();
    EXPECT_EQ(HangUpModem(app), c.ok);
    EXPECT_EQ(modem.heard, c.heard);
  }

  // A silent modem produces the same two commands as an error answer.
  modem.silent = true;
  modem.heard.clear();
  h.kit.vhost().realMsPerIdle = 0;
  EXPECT_FALSE(HangUpModem(app));
  EXPECT_EQ(modem.heard, "+++ATH\rATH\r");

  // A line that never falls quiet gets no escape at all.
  h.kit.vhost().realMsPerIdle = 2;
  modem.chatty = true;
  modem.heard.clear();
  EXPECT_FALSE(HangUpModem(app));
  EXPECT_EQ(modem.heard, "");
}

// The first block checks that row 13 is restored once the window closes.
TEST_F(ModemLayerTest, DisconnectShowsTheOutcome) {
  modem.otherwise = "0\r";
  {
    RowWatch row(h.kit, 13, 21, 39);
    std::string before = h.Row(13);
    DisconnectModem(app, true);
    EXPECT_TRUE(app.modem.portReady) << "the port was opened for it";
    EXPECT_TRUE(row.Saw(" Disconnecting Modem. Please Standby ! "));
    EXPECT_TRUE(row.Saw("        < Modem Disconnected >         "));
    EXPECT_EQ(h.Row(13), before);
  }
  modem.silent = true;
  h.kit.vhost().realMsPerIdle = 0;
  {
    RowWatch row(h.kit, 13, 21, 39);
    DisconnectModem(app, true);
    EXPECT_TRUE(row.Saw("       < Modem Does NOT Respond >      "));
  }
  {
    // Without the window, the message is shown centred on status row 25. The row then shows the
    // STATUS text in attribute Attr(0, 7) at column 30.
    RowWatch row(h.kit, 25);
    DisconnectModem(app, false);
    EXPECT_TRUE(row.Saw(text::Centre(" Disconnecting Modem. Please Standby ! ", 80)));
    EXPECT_EQ(h.Text(1, 25, 78), text::Centre("STATUS: Modem Line Disconnected", 78)) << "whatever the outcome";
    EXPECT_EQ(h.AttrAt(30, 25), kit::Attr(0, 7));
  }
}

TEST_F(ModemLayerTest, OpenFailuresShowTheirAlerts) {
  const std::string missing = h.dir.path() + "/no-such-tty";
  // The lock file in the lock directory names process 1, so port 2 is refused as locked.
  std::ofstream(h.dir.path() + "/" + kit::LockFileName(modem.path())) << "         1\n";
  struct Case {
    int port;
    std::string text;
  };
  const Case cases[] = {
      {5, " INVALID SERIAL COMMUNICATION PORT NUMBER. "},
      {3, "  WARNING !  Invalid Port -- Cannot Initialize.  "},
      {2, " Cannot Open Serial Port  "},  // locked by process 1
  };
  // Port 3 is mapped to a path where no device exists.
  EnvVar com3("QUOREL_COM3", missing);
  h.kit.vhost().realMsPerIdle = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    app.setup.portNumber = int16_t(c.port);
    RowWatch row(h.kit, 14);
    EXPECT_FALSE(OpenPortForUse(app));
    EXPECT_FALSE(app.modem.portReady);
    EXPECT_TRUE(row.Saw(c.text));
  }
}

// The size of n picks the entry: entries[1] is entry 2, and 7 has no entry, so it falls back to
// the set-up's values.
TEST_F(ModemLayerTest, LineSettingsFromTheSetUpOrAnEntry) {
  EnvVar com1("QUOREL_COM1", "modem");  // keeps every value as given
  app.setup.portNumber = 1;
  ASSERT_TRUE(OpenPortForUse(app));
  EXPECT_TRUE(OpenPortForUse(app)) << "open already counts as opened";
  PhonebookEntry e;
  e.baudIndex = 4, e.parityIndex = 1, e.wordLengthIndex = 2, e.stopBitsIndex = 1;
  app.phonebook.entries = {PhonebookEntry{}, e};
  struct Case {
    int n;
    int16_t handshake;
    kit::LineParameters want;
  };
  const Case cases[] = {
      {0, 0, {2400, 0, 8, 1, 0, 0, 0, 0, 0}},
      {2, 1, {1200, 1, 7, 2, 1, 1, 0, 0, 0}},
      {-2, 2, {300, 1, 7, 2, 0, 0, 0, 0, 1}},  // keeps the speed already set (a connect at 300)
      {7, 0, {2400, 0, 8, 1, 0, 0, 0, 0, 0}},  // no such entry: the set-up's values
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    app.setup.handshakeIndex = c.handshake;
    // The speed is set to 300 before each case, so the -2 case can show that this speed is kept
    // while the entry's parity, data bits and stop bits are applied.
    app.lineSettings.baudRate = 300;
    ApplyLineSettings(app, c.n);
    kit::LineParameters got;
    app.kit.serial().GetLineParameters(1, &got);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(app.lineSettings.baudRate, int16_t(c.want.baudRate));
    EXPECT_EQ(app.lineSettings.dataBits, int16_t(c.want.dataBits));
  }
}

// The same layer against the built-in modem, dialing a far end on 127.0.0.1.
TEST(ModemLayerVirtualTest, ResetSetUpDialAndDisconnect) {
  testing_support::HeadlessApp h;
  App& app = h.app;
  h.kit.vhost().realMsPerIdle = 2;
  SetColourScheme(app);
  SetDefaults(app.setup);
  EnvVar com1("QUOREL_COM1", "modem");
  int port = 0;
  // far is the listening socket, and port is the number it was bound to. The dial below calls that
  // port.
  int far = testing_support::LoopbackListener(&port);

  ASSERT_TRUE(OpenPortForUse(app));
  ApplyLineSettings(app, 0);
  EXPECT_TRUE(ResetModem(app, false, 16, 24)) << "it answers OK in words after ATZ";
  EXPECT_TRUE(SelectNumericResults(app));
  EXPECT_TRUE(SetupModem(app, 13, 28));

  SendCommand(app, "ATDT127.0.0.1:" + std::to_string(port));
  // The first character may take up to 540 ticks to arrive, the second only 5. Together they must
  // read "10".
  ModemChar first = WaitModemChar(app, 540), second = WaitModemChar(app, 5);
  EXPECT_EQ(std::string({char(first.ch), char(second.ch)}), "10");
  EXPECT_TRUE(app.kit.serial().ModemLineStatus(1).modem & kit::serial::kCarrier);
  pollfd p{far, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 3000), 1);
  // The built-in modem's outgoing call is taken from the listener's queue, so the far end's bytes
  // can be read.
  int call = accept(far, nullptr, nullptr);

  RowWatch row(h.kit, 13, 21, 39);
  DisconnectModem(app, true);
  EXPECT_TRUE(row.Saw("        < Modem Disconnected >         "));
  EXPECT_FALSE(app.kit.serial().ModemLineStatus(1).modem & kit::serial::kCarrier);
  std::string heard;
  char buf[64];
  ssize_t n;
  pollfd q{call, POLLIN, 0};
  while (poll(&q, 1, 3000) == 1 && (n = recv(call, buf, sizeof buf, 0)) > 0) heard.append(buf, size_t(n));
  EXPECT_EQ(heard, "+++") << "then the far end sees the call end";
  close(call);
  close(far);
}

}  // namespace
