// The utilities on the real quorel at 80x25, read back as a user sees them.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/paths.hh"
#include "support/pty_screen.hh"
#include "support/quorel_start.hh"

using namespace testing_support;

// Runs the program in a pseudo-terminal from its main menu: into the utilities, then list, view,
// erase and rename, then back out. The scratch directory is checked only once the program is back
// at the main menu. Each key is sent after waiting up to 5000 ms for the screen that takes it.
TEST(UtilityEndToEnd, ListViewEraseRename) {
  ScratchDir dir;
  for (int i = 1; i <= 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "FILE%02d.TXT", i);
    dir.Write(name, std::string("contents of ") + name + "\r\nsecond line\r\n");
  }
  PtyScreen p;
  ASSERT_TRUE(StartAtMainMenu(p, dir, {})) << p.Text();
  p.SendKeys("U");
  ASSERT_TRUE(p.WaitForText("DIRECTORY: Display Disk Directory", 5000)) << p.Text();
  p.SendKeys("D");
  ASSERT_TRUE(p.WaitForText("DISPLAY  DIRECTORY", 5000)) << p.Text();
  p.SendKeys("*.TXT\r");
  ASSERT_TRUE(p.WaitForText("FILE30.TXT", 5000)) << p.Text();
  // Five names to a row from row 12: FILE30 is the 30th, (30 - 1) / 5 = 5 rows down, so it is on
  // row 17.
  EXPECT_NE(p.Row(12).find("FILE01.TXT"), std::string::npos) << p.Text();
  EXPECT_NE(p.Row(17).find("FILE30.TXT"), std::string::npos) << p.Text();
  p.SendKeys("\x1b");
  ASSERT_TRUE(p.WaitForText("Display Disk Directory", 5000)) << p.Text();
  p.SendKeys("V");
  ASSERT_TRUE(p.WaitForText("VIEW FILE CONTENTS", 5000)) << p.Text();
  // Typed in lowercase; the viewer opens FILE07.TXT.
  p.SendKeys("file07.txt\r");
  ASSERT_TRUE(p.WaitForText("contents of FILE07.TXT", 5000)) << p.Text();
  EXPECT_NE(p.Row(13).find("second line"), std::string::npos) << p.Text();
  p.SendKeys("\x1b");
  ASSERT_TRUE(p.WaitForText("View File Contents", 5000)) << p.Text();
  p.SendKeys("E");
  ASSERT_TRUE(p.WaitForText("Erase File ?:", 5000)) << p.Text();
  p.SendKeys("FILE01.TXT\r");
  ASSERT_TRUE(p.WaitForText("Are You Sure (Y/N) ?", 5000)) << p.Text();
  p.SendKeys("Y");
  // A successful erase shows no new text, so the wait is for the erase prompt to go.
  ASSERT_TRUE(p.WaitUntil([&] { return p.Text().find("Erase File ?:") == std::string::npos; }, 5000)) << p.Text();
  p.SendKeys("R");
  ASSERT_TRUE(p.WaitForText("Rename File ?:", 5000)) << p.Text();
  p.SendKeys("FILE02.TXT\r");
  ASSERT_TRUE(p.WaitForText("New File Name", 5000)) << p.Text();
  p.SendKeys("RENAMED.TXT\r");
  ASSERT_TRUE(p.WaitUntil([&] { return p.Text().find("Rename File ?:") == std::string::npos; }, 5000)) << p.Text();
  p.SendKeys("X");
  ASSERT_TRUE(p.WaitForText("MAIN MENU", 5000)) << p.Text();
  EXPECT_FALSE(dir.Exists("FILE01.TXT"));
  EXPECT_FALSE(dir.Exists("FILE02.TXT"));
  // The renamed file keeps FILE02's bytes, CR LF line ends included.
  EXPECT_EQ(dir.Read("RENAMED.TXT"), "contents of FILE02.TXT\r\nsecond line\r\n");
  EXPECT_TRUE(dir.Exists("FILE03.TXT"));
  p.SendKeys("\x1bY");
}
