// Terminal mode on the headless kit with a real pty as the serial line: the test is
// the far end of the line and drives the keys from the program's idle steps, so
// nothing depends on how fast the machine is.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <optional>
#include <functional>
#include <string>

#include "core/setup_file.hh"
#include "kit/serial/serial.hh"
#include "screen/helpers.hh"
#include "support/env_var.hh"
#include "support/headless_app.hh"
#include "support/idle_steps.hh"
#include "terminal/far_end.hh"
#include "terminal/emulation.hh"
#include "terminal/terminal.hh"

using namespace quorel;
using testing_support::FarEnd;
using testing_support::HeadlessApp;

namespace {

class TerminalTest : public ::testing::Test, protected testing_support::IdleSteps {
 protected:
  // Tests default to a virtual clock starting at 10:00; MidnightTest passes a start ten seconds
  // before midnight instead.
  explicit TerminalTest(kit::ClockTime start = kit::ClockTime{1990, 7, 3, 10, 0, 0, 0}) : h(start) {}

  void SetUp() override {
    SetColourScheme(app);
    ASSERT_TRUE(line.Ok());
    SetDefaults(app.setup);
    app.setup.emulationIndex = kEmulationANSI;
    app.lineSettings = DeriveLineSettings(app.setup);
    ASSERT_EQ(app.kit.serial().OpenPort(1, 1000, 256, 0, 0x3F8), kit::serial::kOk);
    h.kit.vhost().realMsPerIdle = 2;
    h.kit.vhost().starveLimitMs = 10 * 60 * 1000;  // a stuck test ends instead of hanging
    // Each virtual idle first pumps the far end, so bytes the program wrote are in line.received
    // before any step's predicate checks them, then runs the steps that are ready.
    h.kit.vhost().onIdle = [this] {
      line.Pump();
      RunReady();
    };
  }

  void WhenScreen(const std::string& text, std::function<void()> act) {
    When([this, text] { return ScreenHas(text); }, act);
  }
  void WhenReceived(const std::string& text, std::function<void()> act) {
    When([this, text] { return line.received.find(text) != std::string::npos; }, act);
  }
  void Press(const kit::KeyEvent& k) { h.kit.Keys({k}); }
  void Type(const std::string& s) { h.kit.Type(s); }
  // Leaves terminal mode once every earlier step has run.
  void RunUntilDone() {
    // Alt-X is queued behind every earlier step, so it is pressed only once they have all run; the
    // pump after RunTerminal returns collects what was written in the final idles, and a leftover
    // step means its condition never came true.
    Then([this] { Press(kit::AltLetter('X')); });
    RunTerminal(app);
    line.Pump();
    EXPECT_TRUE(steps.empty()) << steps.size() << " steps never ran";
  }
  // The terminal screen as it was left.
  std::string Saved(int col, int row, int len) {
    std::string t;
    // terminalScreen holds 80 cells per row, two bytes each, character first and attribute second;
    // column 3 of row 1 is at index (0*80+2)*2 = 4, its attribute at 5, and row 25 starts at
    // 24*80*2 = 3840.
    for (int i = 0; i < len; ++i) t.push_back(char(app.terminal.terminalScreen[size_t(((row - 1) * 80 + col - 1 + i) * 2)]));
    return t;
  }
  uint8_t SavedAttr(int col, int row) { return app.terminal.terminalScreen[size_t(((row - 1) * 80 + col - 1) * 2 + 1)]; }
  bool ScreenHas(const std::string& text) {
    // Rows 1 to 25, so the status line counts too.
    for (int r = 1; r <= 25; ++r)
      if (h.Row(r).find(text) != std::string::npos) return true;
    return false;
  }

  HeadlessApp h;
  App& app = h.app;
  FarEnd line;
};

TEST_F(TerminalTest, ReceivedBytesAreSevenBitUnlessEightAreAskedFor) {
  struct Case {
    const char* eightBit;  // QUOREL_EIGHT_BIT, null: unset
    std::string shown;     // row 1
    std::string logged;
  };
  // 0xC1 is the PC's T-piece, 0xC9 0xCD 0xBB the top of a double box.
  const Case cases[] = {
      {nullptr, "ABCIM;", "\x1b[2JAB\x1b[31mCIM;\r\nend"},
      {"0", "ABCIM;", "\x1b[2JAB\x1b[31mCIM;\r\nend"},
      {"1", "\xC1" "BC\xC9\xCD\xBB", "\x1b[2J\xC1" "B\x1b[31mC\xC9\xCD\xBB\r\nend"},
  };
  for (const Case& c : cases) {
    // The optional keeps the EnvVar alive for the rest of this iteration; the unset branch clears
    // the variable explicitly so the default case does not depend on the environment the test
    // started with.
    std::optional<testing_support::EnvVar> env;
    if (c.eightBit) env.emplace("QUOREL_EIGHT_BIT", c.eightBit);
    else unsetenv("QUOREL_EIGHT_BIT");
    // A freshly constructed terminal state per case, so one case's screen does not carry into the
    // next.
    app.terminal = TerminalState{};
    ASSERT_EQ(app.capture.log.Open("RAW.LOG", kit::dos::File::Mode::kCreate), kit::dos::kOk);
    app.capture.logOpen = true;
    // The same bytes go out in every case; with seven bits each high bit is dropped, so 0xC1
    // becomes 0x41 'A' and 0xC9 0xCD 0xBB become 'I', 'M', ';', both on screen and in the log.
    ASSERT_TRUE(line.Send("\x1b[2J\xC1" "B\x1b[31mC\xC9\xCD\xBB\r\nend"));
    WhenScreen("end", [] {});
    RunUntilDone();
    std::string shown = Saved(1, 1, 6);
    EXPECT_EQ(shown, c.shown) << (c.eightBit ? c.eightBit : "unset");
    // The C follows ESC[31m, so it carries the red foreground in either mode.
    EXPECT_EQ(SavedAttr(3, 1), kit::Attr(4, 0));
    app.capture.log.Close();
    app.capture.logOpen = false;
    EXPECT_EQ(h.dir.Read("RAW.LOG"), c.logged) << (c.eightBit ? c.eightBit : "unset");
  }
}

TEST_F(TerminalTest, CursorPositionRequestIsAnswered) {
  ASSERT_TRUE(line.Send("\x1b[5;12H\x1b[6n"));
  // The answer ends in R; waiting for that letter means the whole reply has arrived before Alt-X.
  WhenReceived("R", [] {});
  RunUntilDone();
  EXPECT_EQ(line.received, "\x1b[5;12R");
}

TEST_F(TerminalTest, ARemoteThatAsksForPositionsAndNeverReadsCannotHoldUpTheKeys) {
  // The far end floods position requests and reads nothing back: once the line and the
  // transmit buffer are full, Alt-X must still be handled at once.
  std::string flood;
  // 1024 requests of four bytes each, 4096 bytes per Send.
  for (int i = 0; i < 1024; ++i) flood += "\x1b[6n";
  size_t written = 0;
  int64_t pressedAt = -1;
  h.kit.vhost().onIdle = [&] {
    // The far end is non-blocking, so Send fails once the pty is full, ending this idle's burst of
    // at most 64 writes.
    for (int i = 0; i < 64 && line.Send(flood); ++i) written += flood.size();
    // The transmit buffer counts as queued while the kTransmitRoom bit is clear.
    bool transmitQueued = !(app.kit.serial().ModemLineStatus(1).line & kit::serial::kTransmitRoom);
    // Alt-X goes in only once, after more than 65536 bytes were written and replies are backed up
    // in the transmit buffer.
    if (pressedAt < 0 && transmitQueued && written > (1u << 16)) {
      pressedAt = h.kit.vhost().Millis();
      Press(kit::AltLetter('X'));
    }
  };
  RunTerminal(app);
  ASSERT_GE(pressedAt, 0);
  // Measured on the virtual clock, so the limit does not depend on machine speed.
  EXPECT_LT(h.kit.vhost().Millis() - pressedAt, 500) << "virtual ms from Alt-X to leaving";
  EXPECT_GT(written, 1u << 16);
}

struct EchoCase {
  int terminalEcho;
  bool remoteEchoes;
  std::string afterH;  // on screen once "h" has gone both ways
  std::string shown;   // row 1 after typing "hi"
};

TEST_F(TerminalTest, LocalAndRemoteEcho) {
  // terminalEcho 2 comes first because it is meant to leave echo in the state it starts in, off;
  // with local and remote echo both on, each letter appears twice.
  const EchoCase cases[] = {
      {2, false, "", "    "},  // first: other values keep the echo off it starts with
      {1, false, "h", "hi  "}, {0, false, "", "    "}, {0, true, "h", "hi  "}, {1, true, "hh", "hhii"}};
  for (const EchoCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.terminalEcho) + (c.remoteEchoes ? " remote echo" : ""));
    // Each case starts as a first entry with the cursor reset, which the expected row-1 text
    // relies on.
    app.terminal.terminalFirstEntry = true;
    app.terminal.terminalCursor = CursorPos{};
    app.setup.terminalEcho = int16_t(c.terminalEcho);
    line.received.clear();
    line.echo = c.remoteEchoes;
    Then([this] { Type("h"); });
    // "i" is typed only after "h" has gone both ways, so both echoes of h land before those of i,
    // giving "hhii" for local plus remote echo.
    When([this, c] { return line.received == "h" && h.Text(1, 1, 4).find(c.afterH) == 0; }, [this] { Type("i"); });
    When([this, c] { return line.received == "hi" && h.Text(1, 1, 4) == c.shown; }, [] {});
    RunUntilDone();
    EXPECT_EQ(line.received, "hi");
    EXPECT_EQ(Saved(1, 1, 4), c.shown);
  }
}

TEST_F(TerminalTest, LinefeedAfterCarriageReturn) {
  // With a linefeed added, c goes to row 2; without one, CR returns to column 1 and c overwrites
  // a, leaving "cb".
  for (int addLinefeed : {1, 0}) {
    SCOPED_TRACE(addLinefeed);
    app.terminal.terminalFirstEntry = true;
    app.terminal.terminalCursor = CursorPos{};
    app.setup.addLinefeed = int16_t(addLinefeed);
    ASSERT_TRUE(line.Send("ab\rc"));
    WhenScreen("c", [] {});
    RunUntilDone();
    if (addLinefeed) {
      EXPECT_EQ(Saved(1, 1, 2), "ab");
      EXPECT_EQ(Saved(1, 2, 1), "c");
    } else {
      EXPECT_EQ(Saved(1, 1, 2), "cb");
    }
  }
}

TEST_F(TerminalTest, StatusLine) {
  // Baud index 8 and parity index 1 are expected to show as BAUD=19200 and 8-1-E.
  app.setup.baudIndex = 8;
  app.setup.parityIndex = 1;
  app.setup.emulationIndex = kEmulationVT100;
  app.lineSettings = DeriveLineSettings(app.setup);
  RunUntilDone();
  std::string row = Saved(1, 25, 80);
  EXPECT_EQ(row.substr(1, 29), " [Alt-H] Help   [Alt-X] Quit ");
  EXPECT_EQ(row.substr(33, 5), "8-1-E");
  EXPECT_EQ(row.substr(45, 11), "TERM=VT100 ");
  EXPECT_EQ(row.substr(58, 10), "BAUD=19200");
  // No virtual time passes before leaving, so time on line still reads zero.
  EXPECT_EQ(row.substr(70, 8), "00:00:00");
  EXPECT_EQ(SavedAttr(2, 25), kit::Attr(0, 7));
  EXPECT_EQ(SavedAttr(35, 25), kit::Attr(15, 1));
  EXPECT_EQ(SavedAttr(72, 25), kit::Attr(0, 7));
}

// Values outside their ranges, as a set-up file may hold them, stay inside their fields.
TEST_F(TerminalTest, StatusLineShowsValuesOutOfRangeAsQuestionMarks) {
  // Every index lies outside its range, and the test expects each field to show ? while keeping
  // its width.
  app.setup.wordLengthIndex = 300;
  app.setup.stopBitsIndex = -2;
  app.setup.parityIndex = 77;
  app.setup.baudIndex = 99;
  app.setup.emulationIndex = 5;
  app.lineSettings = DeriveLineSettings(app.setup);
  RunUntilDone();
  std::string row = Saved(1, 25, 80);
  EXPECT_EQ(row.substr(31, 14), "  ?-?-?       ");
  EXPECT_EQ(row.substr(45, 13), "TERM=?       ");
  EXPECT_EQ(row.substr(58, 12), "BAUD=?      ");
  EXPECT_EQ(row.substr(70, 8), "00:00:00");
}

TEST_F(TerminalTest, ScreenAndCursorKeptAcrossVisitsAndTimeOnLineRestarts) {
  ASSERT_TRUE(line.Send("first visit"));
  WhenScreen("first visit", [] {});
  // Waiting for 65000 virtual ms makes time on line read 00:01:05.
  When([this] { return h.kit.vhost().Millis() >= 65000; }, [] {});
  std::string elapsed;
  Then([&] { elapsed = h.Text(71, 25, 8); });
  RunUntilDone();
  EXPECT_EQ(elapsed, "00:01:05");

  // Clearing the real screen stands for what another menu leaves behind; the second visit must
  // draw the saved terminal screen again and restart the time on line.
  app.screen.ClearScreen(0x07);  // the main menu would be back here
  Then([&] { elapsed = h.Text(71, 25, 8); });
  RunUntilDone();
  EXPECT_EQ(elapsed, "00:00:00");
  EXPECT_EQ(Saved(1, 1, 11), "first visit");
  // The cursor is left after the 11 characters of "first visit", in column 12.
  EXPECT_EQ(app.terminal.terminalCursor.col, 12);
  EXPECT_EQ(app.terminal.terminalCursor.row, 1);
}

class MidnightTest : public TerminalTest {
 protected:
  MidnightTest() : TerminalTest(kit::ClockTime{1990, 7, 3, 23, 59, 50, 0}) {}
};

TEST_F(MidnightTest, TimeOnLineRunsOnAcrossMidnight) {
  std::string elapsed;
  // Twenty virtual seconds after 23:59:50 the clock has passed midnight, yet the elapsed time must
  // read 00:00:20.
  When([this] { return h.kit.vhost().Millis() >= 20000; }, [&] { elapsed = h.Text(71, 25, 8); });
  RunUntilDone();
  EXPECT_EQ(elapsed, "00:00:20");
}

TEST_F(TerminalTest, HelpWindowPassesCommandKeysOn) {
  ASSERT_TRUE(line.Send("text"));
  WhenScreen("text", [this] { Press(kit::AltLetter('H')); });
  // While the help window is open, Alt-Z still reaches the terminal and clears the screen, so the
  // next step waits for "text" to disappear.
  WhenScreen("TERMINAL  HELP  WINDOW", [this] { Press(kit::AltLetter('Z')); });  // passed on: clears
  When([this] { return !ScreenHas("text"); }, [this] { Press(kit::AltLetter('H')); });
  WhenScreen("TERMINAL  HELP  WINDOW", [this] { Type("q"); });  // dropped: never sent
  When([this] { return !ScreenHas("HELP"); }, [this] { Press(kit::AltLetter('H')); });
  WhenScreen("TERMINAL  HELP  WINDOW", [this] { Press(kit::AltLetter('V')); });  // dropped
  When([this] { return !ScreenHas("HELP"); }, [this] { Press(kit::AltLetter('H')); });
  // Dropped: its scan code is the code of Alt-D, which would hang up.
  WhenScreen("TERMINAL  HELP  WINDOW", [this] { Press(kit::Extended(kit::scan::kAltEquals, true)); });
  When([this] { return !ScreenHas("HELP"); }, [] {});
  RunUntilDone();
  // Neither the q nor any of the dropped Alt keys may reach the line, and the screen cleared by
  // Alt-Z stays blank.
  EXPECT_EQ(line.received, "");
  EXPECT_EQ(Saved(1, 1, 80), std::string(80, ' '));
}

struct ToggleCase {
  char key;
  std::string notice;
  std::string sent;
};

TEST_F(TerminalTest, AltCommandsReportThroughNotices) {
  const ToggleCase cases[] = {
      {'E', "Toggling Terminal Echo to OFF", ""},
      {'E', "Toggling Terminal Echo to ON ", ""},
      {'L', "Toggling Linefeed OFF", ""},
      {'L', "Toggling Linefeed ON", ""},
      {'N', "Sending Null Character", std::string(1, '\0')},
  };
  for (const ToggleCase& c : cases) {
    Then([this, c] { Press(kit::AltLetter(c.key)); });
    WhenScreen(c.notice, [] {});
    // Each notice window must close before the next key, so notices never stack.
    When([this] { return app.screen.WindowDepth() == 0; }, [] {});
  }
  RunUntilDone();
  // Echo and linefeed are each toggled twice, ending in the state they started in.
  EXPECT_TRUE(app.terminal.localEcho);
  EXPECT_TRUE(app.terminal.lfAfterCr);
  EXPECT_EQ(line.received, std::string(1, '\0'));
}

TEST_F(TerminalTest, ModemDuplexSendsTheEchoCommand) {
  Then([this] { Press(kit::AltLetter('M')); });
  WhenScreen("Toggling Modem Duplex to HALF DUPLEX", [] {});
  WhenReceived("ATE0\r", [] {});
  // The second Alt-M is pressed only after the first notice has closed, and it switches back to
  // full duplex with ATE1.
  When([this] { return app.screen.WindowDepth() == 0; }, [this] { Press(kit::AltLetter('M')); });
  WhenReceived("ATE1\r", [] {});
  When([this] { return app.screen.WindowDepth() == 0; }, [] {});
  RunUntilDone();
  EXPECT_FALSE(app.terminal.modemHalfDuplex);
}

struct SentCase {
  int emulation;
  kit::KeyEvent key;
  std::string sent;
};

TEST_F(TerminalTest, WhatKeysWithoutACommandSend) {
  const SentCase cases[] = {
      {kEmulationANSI, kit::Extended(kit::scan::kUp), "\x1b[A"},
      {kEmulationVT100, kit::Extended(kit::scan::kLeft), "\x1b[D"},
      {kEmulationTTY, kit::Extended(kit::scan::kUp), ""},
      {kEmulationANSI, kit::Extended(kit::scan::kF1), ""},
      {kEmulationANSI, kit::AltLetter('A'), ""},
      {kEmulationANSI, kit::Plain(130), "\x82"},  // a CP437 letter is text, not Alt-C
  };
  for (const SentCase& c : cases) {
    SCOPED_TRACE(c.sent);
    app.setup.emulationIndex = int16_t(c.emulation);
    app.setup.terminalEcho = 0;
    line.received.clear();
    Then([this, c] { Press(c.key); });
    // Five empty steps give the program idles to send the key or open a window before Alt-X.
    for (int i = 0; i < 5; ++i) Then([] {});
    RunUntilDone();
    EXPECT_EQ(line.received, c.sent);
    EXPECT_EQ(app.screen.WindowDepth(), 0);
  }
}

// Alt with a digit, - or = comes with a scan code that equals the code of an Alt-letter.
TEST_F(TerminalTest, OnlyAltLettersAreCommands) {
  struct AltCase {
    kit::KeyEvent key;
    bool command;
  };
  const AltCase cases[] = {
      {kit::Extended(kit::scan::kAltEquals, true), false},  // 131 = Alt-D, hang up
      {kit::Extended(kit::scan::kAlt1 + 9, true), false},   // Alt-0: 129 = Alt-B, break
      {kit::Extended(130, true), false},                    // Alt--: 130 = Alt-C, close the log
      {kit::AltLetter('D'), true},
  };
  bool windowSeen = false;
  // The earlier onIdle is wrapped rather than replaced, so the line is still pumped and steps
  // still run while any window opened by the key is recorded.
  auto pump = h.kit.vhost().onIdle;
  h.kit.vhost().onIdle = [&] {
    windowSeen |= app.screen.WindowDepth() > 0;
    pump();
  };
  for (const AltCase& c : cases) {
    SCOPED_TRACE(int(c.key.scan));
    windowSeen = false;
    Then([this, c] { Press(c.key); });
    for (int i = 0; i < 5; ++i) Then([] {});
    When([this] { return app.screen.WindowDepth() == 0; }, [] {});
    RunUntilDone();
    // A window showing up at any point counts as the key having acted as a command.
    EXPECT_EQ(windowSeen, c.command);
  }
}

TEST_F(TerminalTest, LeavingSavesAChangedSetUp) {
  app.setupDirty = true;
  RunUntilDone();
  EXPECT_FALSE(app.setupDirty);
  // Leaving writes QUOREL.DAT as exactly one set-up record.
  EXPECT_EQ(h.dir.Read("QUOREL.DAT").size(), size_t(kSetupRecordSize));
}

TEST_F(TerminalTest, DisabledSerialIsDenied) {
  app.setup.serialEnabled = 0;
  bool denied = false;
  // This onIdle neither pumps the line nor runs steps; it only records whether the denial message
  // ever appeared.
  h.kit.vhost().onIdle = [&] { denied |= ScreenHas("ACCESS DENIED"); };
  RunTerminal(app);
  EXPECT_TRUE(denied);
  // A denied entry leaves the next visit still counted as a first entry.
  EXPECT_TRUE(app.terminal.terminalFirstEntry);
}

// Terminal mode on the built-in modem, calling a telnet service on 127.0.0.1.
class TerminalOnTheModemTest : public TerminalTest {
 protected:
  void SetUp() override {
    // The FarEnd member was built before SetUp and already pointed QUOREL_COM1 at its pty; this
    // overrides it before the base SetUp opens port 1.
    setenv("QUOREL_COM1", "modem", 1);  // the far end pty is not used
    listener = testing_support::LoopbackListener(&port);
    TerminalTest::SetUp();
  }
  void TearDown() override {
    if (call >= 0) close(call);
    close(listener);
  }
  // What the service has received by the time `want` came, or by a real-time limit.
  std::string HeardUpTo(const std::string& want) {
    std::string got;
    pollfd p{call, POLLIN, 0};
    char buf[256];
    ssize_t n;
    // Reading stops once want is in got, when 3 real seconds pass with nothing to read, or when
    // recv returns zero or fails.
    while (got.find(want) == std::string::npos && poll(&p, 1, 3000) == 1 &&
           (n = recv(call, buf, sizeof buf, MSG_DONTWAIT)) > 0)
      got.append(buf, size_t(n));
    return got;
  }
  int listener = -1, port = 0, call = -1;
};

TEST_F(TerminalOnTheModemTest, CarrierIndicatorAndBreak) {
  std::string cdBefore, cdOnline, cdAfter, heard;
  int64_t breakShown = -1, breakGone = -1;
  Then([&] {
    cdBefore = h.Text(41, 25, 2);
    Type("ATDT127.0.0.1:" + std::to_string(port) + "\r");
  });
  // The service accepts the call only after the modem reports CONNECT, then sends telnet IAC WILL
  // ECHO followed by "ready".
  WhenScreen("CONNECT", [&] {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 3000) == 1) call = accept(listener, nullptr, nullptr);
    const std::string willEcho = "\xff\xfb\x01";  // a telnet service
    send(call, (willEcho + "ready").data(), willEcho.size() + 5, 0);
  });
  WhenScreen("ready", [&] {
    cdOnline = h.Text(41, 25, 2);
    Press(kit::AltLetter('B'));
  });
  When([&] { return ScreenHas(" Sending Break Sequence ") && ScreenHas("      Please Wait !     "); },
       [&] { breakShown = h.kit.vhost().Millis(); });
  When([&] { return app.screen.WindowDepth() == 0; }, [&] {
    breakGone = h.kit.vhost().Millis();
    // A telnet break reaches the service as IAC BRK, 0xFF 0xF3.
    heard = HeardUpTo("\xff\xf3");
    close(call);
    call = -1;
  });
  // Closing the call drops the carrier, so the CD field must clear once NO CARRIER shows.
  WhenScreen("NO CARRIER", [&] { cdAfter = h.Text(41, 25, 2); });
  RunUntilDone();
  EXPECT_EQ(cdBefore, "  ");
  EXPECT_EQ(cdOnline, "CD");
  EXPECT_EQ(cdAfter, "  ");
  EXPECT_NE(heard.find("\xff\xf3"), std::string::npos) << "IAC BRK";
  // Ten ticks, give or take the tick in which the window was drawn.
  EXPECT_GE(breakGone - breakShown, kit::MsOfTicks(9));
  EXPECT_LE(breakGone - breakShown, kit::MsOfTicks(11));
}

}  // namespace
