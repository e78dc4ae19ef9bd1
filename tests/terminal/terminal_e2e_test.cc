// The real quorel in terminal mode on a pty, COM1 a second pty whose far end is the
// test: keys reach the line, received text and cursor moves show, the position
// request is answered, and nothing the remote side sends reaches the user's terminal
// except as drawn text.
#include <gtest/gtest.h>

#include <string>

#include "support/paths.hh"
#include "support/pty_screen.hh"
#include "support/quorel_start.hh"
#include "terminal/far_end.hh"

using namespace testing_support;

namespace {

class TerminalE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(line.Ok());
    WriteSetupFile(dir, [](quorel::CommSetup& s) {
      s.emulationIndex = 1;  // ANSI
      s.terminalEcho = 0;
      s.addLinefeed = 0;
      s.screenSaverSeconds = 0;
    });
    ASSERT_TRUE(StartAtMainMenu(p, dir, {"QUOREL_COM1=" + line.Path()})) << p.Text();
    p.SendKeys("t");
    ASSERT_TRUE(p.WaitForRowText(25, "TERM=ANSI", 10000)) << p.Text();
  }

  // Waits until the far end has received text, reading the program's output meanwhile.
  bool LineGets(const std::string& text, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
      line.Pump();
      if (line.received.find(text) != std::string::npos) return true;
      p.Drain(20);
    }
    return false;
  }

  ScratchDir dir;
  FarEnd line;
  PtyScreen p;
};

TEST_F(TerminalE2ETest, KeysTextCursorMovesAndPositionReport) {
  p.SendKeys("hello\r");
  EXPECT_TRUE(LineGets("hello\r", 5000)) << line.received;

  ASSERT_TRUE(line.Send("\x1b[2J\x1b[10;20HRemote text"));
  ASSERT_TRUE(p.WaitForRowText(10, "Remote text", 5000)) << p.Text();
  EXPECT_EQ(p.Row(10).find("Remote text"), 19u);
  EXPECT_EQ(p.CursorRow(), 10);
  EXPECT_EQ(p.CursorCol(), 31);

  line.received.clear();
  ASSERT_TRUE(line.Send("\x1b[6n"));
  EXPECT_TRUE(LineGets("\x1b[10;31R", 5000)) << line.received;
}

TEST_F(TerminalE2ETest, RemoteControlSequencesNeverReachTheTerminal) {
  // A title change, a bracketed-paste switch and a colour-palette change, as a hostile host
  // might send them; the emulation shows what it does not know as text.
  ASSERT_TRUE(line.Send("\x1b]0;OWNED\x07\x1b[?2004h\x1b]4;1;rgb:00/00/00\x1b\\done"));
  ASSERT_TRUE(p.WaitForText("done", 5000)) << p.Text();
  const std::string& raw = p.RawOutput();
  EXPECT_EQ(raw.find("\x1b]"), std::string::npos);
  EXPECT_EQ(raw.find("\x1b[?2004h"), std::string::npos);
}

}  // namespace
