// The real kestrinal on a pty at 80x25, with the manual built from data/guide.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/paths.hh"
#include "support/pty_screen.hh"

namespace {

using testing_support::BuildDir;
using testing_support::PtyScreen;
using testing_support::ScratchDir;
using testing_support::ShareDir;

// The program is taken from the build tree. Its guide file is reached through QUOREL_HOME, not
// through the working directory.
std::string Kestrinal() { return BuildDir() + "/kestrinal"; }

TEST(KestrinalE2e, TitleMenuTopicHelpAndLeaving) {
  ScratchDir dir;
  PtyScreen p;
  // The working directory is an empty scratch directory, so the guide can only come from the share
  // directory.
  ASSERT_TRUE(p.Start({Kestrinal()}, {"QUOREL_HOME=" + ShareDir()}, dir.path()));
  ASSERT_TRUE(p.WaitForText("QUOREL ELECTRONIC USERS GUIDE", 10000)) << p.Text();
  ASSERT_TRUE(p.WaitForText("Release 1.4", 5000)) << p.Text();
  p.SendKeys(" ");
  ASSERT_TRUE(p.WaitForText("Messages From Dialing or Calling", 5000)) << p.Text();
  ASSERT_TRUE(p.WaitForRowText(25, "ENTER - View Topic", 5000)) << p.Text();
  p.SendKeys("\r");
  ASSERT_TRUE(p.WaitForText("The package", 5000)) << p.Text();
  EXPECT_TRUE(p.WaitForRowText(25, "PgUp PgDn - Scroll Text", 5000)) << p.Text();
  // "\x1b[F" is the End key's sequence. Jumping to the last page must scroll the topic's first
  // line off the screen.
  p.SendKeys("\x1b[F");  // End
  ASSERT_TRUE(p.WaitForText("256 colours the PC colours are shown as a PC shows them.", 5000)) << p.Text();
  EXPECT_EQ(p.Text().find("The package"), std::string::npos);
  p.SendKeys("\x1bOP");  // F1
  ASSERT_TRUE(p.WaitForText("Using the Guide", 5000)) << p.Text();
  // Leaving the help page puts the topic back at its first line, not at the end where it was left.
  p.SendKeys("\x1b");  // back to the topic, from its top
  ASSERT_TRUE(p.WaitForText("The package", 5000)) << p.Text();
  p.SendKeys("\x1b");
  ASSERT_TRUE(p.WaitForRowText(25, "ENTER - View Topic", 5000)) << p.Text();
  p.SendKeys("\x1b");
  ASSERT_TRUE(p.WaitForText("Are you sure you want to exit?  (Y/N)", 5000)) << p.Text();
  p.SendKeys("y");
  int status = -1;
  ASSERT_TRUE(p.WaitExit(5000, &status)) << p.Text();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(p.Screen().AltScreen());
}

TEST(KestrinalE2e, MissingGuideFileSaysSoAndEnds) {
  ScratchDir dir;
  PtyScreen p;
  // Unlike the first test, QUOREL_HOME names no share directory, and the scratch directory holds
  // no guide file.
  ASSERT_TRUE(p.Start({Kestrinal()}, {"QUOREL_HOME"}, dir.path()));
  int status = -1;
  ASSERT_TRUE(p.WaitExit(5000, &status)) << p.Text();
  // A missing guide is reported but still ends with exit code 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(p.Row(2).substr(0, 32), "Kestrinl.hlp file is not on disk");
  EXPECT_EQ(p.Row(3).substr(0, 24), "Kestrinal has aborted...");
  // "\x1b[?1049h" switches to the alternate screen. Its absence shows the messages went to the
  // normal screen and stay visible after exit.
  EXPECT_EQ(p.RawOutput().find("\x1b[?1049h"), std::string::npos);  // the terminal was never taken over
}

}  // namespace
