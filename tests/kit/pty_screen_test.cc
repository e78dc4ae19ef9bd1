// The end-to-end harness itself, driving a shell script as the program.
#include "support/pty_screen.hh"

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace testing_support {
namespace {

// Drops the trailing blanks Row pads with. For an all-blank row, find_last_not_of gives npos, and
// npos + 1 wraps to 0, so the whole string is erased.
std::string Trimmed(std::string s) { return s.erase(s.find_last_not_of(' ') + 1); }

// The script reports the pty size, its environment and working directory, then draws at row 3,
// column 5 with 256-colour codes. It then echoes a typed line and exits with 3.
TEST(PtyScreen, RunsAProgramOnAnEightyByTwentyFivePty) {
  PtyScreen p;
  const char* script =
      "stty size; echo \"$TERM $LANG $EXTRA ${DROPPED-unset}\"; pwd;"
      "printf '\\033[3;5H\\033[38;5;130;48;5;19mbrown\\342\\225\\224\\033[0m';"
      "read line; echo \"got:$line\"; exit 3";
  // An entry without "=" removes that variable, so the script prints unset for it.
  ASSERT_TRUE(p.Start({"sh", "-c", script}, {"EXTRA=yes", "DROPPED"}, "/tmp"));
  ASSERT_TRUE(p.WaitForText("brown", 10000)) << p.Text();
  EXPECT_EQ(Trimmed(p.Row(1)), "25 80");
  EXPECT_EQ(Trimmed(p.Row(2)), "xterm-256color C.UTF-8 yes unset");
  EXPECT_EQ(Trimmed(p.Row(3)), "/tmpbrown\u2554");
  // The five letters fill columns 5 to 9, so the glyph sits in column 10 and the cursor ends at
  // 11.
  EXPECT_EQ(p.Screen().Cell(10, 3), "\u2554");
  EXPECT_EQ(p.CellFg(5, 3), 130);
  EXPECT_EQ(p.CellBg(5, 3), 19);
  EXPECT_EQ(p.CursorRow(), 3);
  EXPECT_EQ(p.CursorCol(), 11);

  ASSERT_TRUE(p.SendKeys("abc\r"));
  ASSERT_TRUE(p.WaitForRowText(4, "got:abc", 10000)) << p.Text();
  int status = 0;
  ASSERT_TRUE(p.WaitExit(10000, &status));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_NE(p.RawOutput().find("\x1b[38;5;130;48;5;19mbrown"), std::string::npos);
}

}  // namespace
}  // namespace testing_support
