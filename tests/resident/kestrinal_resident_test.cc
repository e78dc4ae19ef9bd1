// kestrinal /R on a pty: its messages, the guide popped up over less and given back,
// printing refused and the reminder on leaving, the messages of a second start, kremove.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "support/paths.hh"
#include "support/pty_screen.hh"

namespace {

using testing_support::BuildDir;
using testing_support::PtyScreen;
using testing_support::ScratchDir;
using testing_support::ShareDir;

constexpr int kWaitMs = 10000;

// Flattens a 25 by 80 screen into one string: the text, then each cell's foreground, background
// and bold, then the cursor position and whether it shows, so that one comparison covers
// everything a user would see.
std::string Cells(const testing_support::VtScreen& s) {
  std::string out = s.Text();
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      out += std::to_string(s.CellFg(col, row)) + "/" + std::to_string(s.CellBg(col, row)) +
             (s.CellBold(col, row) ? "b " : " ");
  return out + "cursor " + std::to_string(s.CursorRow()) + "," + std::to_string(s.CursorCol()) +
         (s.CursorVisible() ? " shown" : " hidden");
}

TEST(KestrinalResident, PopsTheGuideUpOverLessAndGivesTheScreenBack) {
  ScratchDir dir;
  std::string text;
  for (int i = 1; i <= 200; ++i) text += "row " + std::to_string(i) + " of the file\n";
  dir.Write("long.txt", text);
  PtyScreen p;
  // PATH puts the build directory first so that the shell finds kestrinal and kremove, and
  // XDG_RUNTIME_DIR points into the scratch directory that holds the control socket.
  ASSERT_TRUE(p.Start({BuildDir() + "/kestrinal", "/R"},
                      {"QUOREL_HOME=" + ShareDir(), "SHELL=/bin/sh", "PS1=$ ", "ENV", "XDG_RUNTIME_DIR=" + dir.path(),
                       "PATH=" + BuildDir() + ":/usr/bin:/bin"},
                      dir.path()));
  // The last install line is awaited first; rows 2 and 3 are then checked by prefix, because the
  // rest of each row is blank padding.
  ASSERT_TRUE(p.WaitForText("Execute KREMOVE to remove Kestrinal from residency.", kWaitMs)) << p.Text();
  const std::string now = "Kestrinal is Now Resident.", press = "Press \"Alt\" key and \"=\" key at the same time to activate.";
  EXPECT_EQ(p.Row(2).substr(0, now.size()), now);
  EXPECT_EQ(p.Row(3).substr(0, press.size()), press);
  ASSERT_TRUE(p.WaitForText("$ ", kWaitMs)) << p.Text();

  // Each later start while the copy is resident, with the three lines it should print on rows 2 to
  // 4. An empty third entry means that row is not checked.
  const struct {
    const char* command;
    const char* lines[3];
  } again[] = {
      {"kestrinal /R", {"Kestrinal is Already Resident.....", "Press \"Alt\" key and \"=\" key at the same time to activate.", ""}},
      {"kestrinal /r", {"Kestrinal is Already Resident.....", "Press \"Alt\" key and \"=\" key at the same time to activate.", ""}},
      {"kestrinal", {"Kestrinal is Already Resident.", "Press \"Alt\" key and \"=\" key at the same time to activate.",
                     "KREMOVE will remove Kestrinal from residency."}},
      // Not an install: "/RX", and "/R" as the second argument.
      {"kestrinal /RX", {"Kestrinal is Already Resident.", "Press \"Alt\" key and \"=\" key at the same time to activate.",
                         "KREMOVE will remove Kestrinal from residency."}},
      {"kestrinal x /R", {"Kestrinal is Already Resident.", "Press \"Alt\" key and \"=\" key at the same time to activate.",
                          "KREMOVE will remove Kestrinal from residency."}},
  };
  for (const auto& a : again) {
    ASSERT_TRUE(p.SendKeys(std::string("clear; ") + a.command + "\r"));
    // Trailing blanks are trimmed so the row can be compared with the exact message.
    auto row2 = [&] { return p.Row(2).substr(0, p.Row(2).find_last_not_of(' ') + 1); };
    ASSERT_TRUE(p.WaitUntil([&] { return row2() == a.lines[0]; }, kWaitMs)) << a.command << "\n" << p.Text();
    // Row 1 stays empty because the output starts with an empty line after clear.
    EXPECT_EQ(p.Row(1).find_first_not_of(' '), std::string::npos) << a.command;  // the empty line first
    for (int i = 1; i < 3; ++i) {
      if (*a.lines[i] == 0) continue;
      EXPECT_TRUE(p.WaitForRowText(2 + i, a.lines[i], kWaitMs)) << a.command << "\n" << p.Text();
    }
    ASSERT_TRUE(p.WaitForText("$ ", kWaitMs));
  }

  ASSERT_TRUE(p.SendKeys("clear; less long.txt\r"));
  ASSERT_TRUE(p.WaitForRowText(1, "row 1 of", kWaitMs)) << p.Text();
  ASSERT_TRUE(p.SendKeys("90g"));
  ASSERT_TRUE(p.WaitForRowText(1, "row 90 of", kWaitMs)) << p.Text();
  // Lets less finish drawing before the snapshot is taken.
  p.Drain(300);
  const std::string before = Cells(p.Screen());

  // Esc followed by = is Alt-= as the terminal sends it; the space then moves on to the screen
  // whose bottom row offers ENTER - View Topic.
  ASSERT_TRUE(p.SendKeys("\x1b="));
  ASSERT_TRUE(p.WaitForText("QUOREL ELECTRONIC USERS GUIDE", kWaitMs)) << p.Text();
  ASSERT_TRUE(p.SendKeys(" "));
  ASSERT_TRUE(p.WaitForRowText(25, "ENTER - View Topic", kWaitMs)) << p.Text();
  ASSERT_TRUE(p.SendKeys("\x1b[15~"));  // F5
  // F5 asks to print, which the resident guide refuses with a message before it goes back to the
  // list.
  EXPECT_TRUE(p.WaitForText("...Print option available only from non-resident Kestrinal...", kWaitMs)) << p.Text();
  ASSERT_TRUE(p.WaitForRowText(25, "ENTER - View Topic", kWaitMs)) << p.Text();
  // Esc asks whether to exit and y confirms it. The reminder shows, and then every cell and the
  // cursor must be as they were over less.
  ASSERT_TRUE(p.SendKeys("\x1b"));
  ASSERT_TRUE(p.WaitForText("Are you sure you want to exit?  (Y/N)", kWaitMs)) << p.Text();
  ASSERT_TRUE(p.SendKeys("y"));
  EXPECT_TRUE(p.WaitForText("... KREMOVE will remove Kestrinal from residency...", kWaitMs)) << p.Text();
  EXPECT_TRUE(p.WaitUntil([&] { return Cells(p.Screen()) == before; }, kWaitMs)) << p.Text();

  // q leaves less, kremove takes the copy out of residency, and exit must then end the process on
  // the pty with status 0.
  ASSERT_TRUE(p.SendKeys("q"));
  ASSERT_TRUE(p.SendKeys("clear; kremove\r"));
  EXPECT_TRUE(p.WaitForText("Kestrinal successfully removed from residency", kWaitMs)) << p.Text();
  ASSERT_TRUE(p.SendKeys("exit\r"));
  int status = -1;
  ASSERT_TRUE(p.WaitExit(kWaitMs, &status)) << p.Text();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
