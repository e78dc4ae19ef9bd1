// The settings screens on the real quorel at 80x25: what they change reaches the file, the
// next run and the entries that obey the master password's switch.
#include <gtest/gtest.h>

#include <string>

#include "app/setup.hh"
#include "support/paths.hh"
#include "support/pty_screen.hh"
#include "support/quorel_start.hh"

using namespace testing_support;

namespace {

// Cursor-up and cursor-down as the terminal sends them, used to move between items on the settings
// screen.
const std::string kUp = "\x1b[A", kDown = "\x1b[B";

// Repeats a key sequence n times; an n of zero or less gives an empty string.
std::string Times(const std::string& key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key;
  return s;
}

// Esc on its own: the program takes it as Esc once nothing follows; then waits for the text to go.
bool EscUntilGone(PtyScreen& p, const std::string& text) {
  p.SendKeys("\x1b");
  // Waits up to 5 s; false means the text was still on the screen when the time ran out.
  return p.WaitUntil([&] { return p.Text().find(text) == std::string::npos; }, 5000);
}

// Quits through the confirmation prompt: false if the prompt never shows or the process has not
// exited within 10 s. The exit status is not checked.
bool Quit(PtyScreen& p) {
  p.SendKeys("q");
  if (!p.WaitForText("OK  to Quit Program", 5000)) return false;
  p.SendKeys("y");
  int status = 0;
  return p.WaitExit(10000, &status);
}

quorel::CommSetup SetupOnDisk(const ScratchDir& dir) {
  std::string bytes = dir.Read("QUOREL.DAT");
  // A wrong size is reported but the test goes on; the resize then pads with zero bytes or cuts,
  // so DecodeSetup always gets a whole record.
  EXPECT_EQ(bytes.size(), size_t(quorel::kSetupRecordSize));
  bytes.resize(size_t(quorel::kSetupRecordSize));
  return quorel::DecodeSetup(reinterpret_cast<const uint8_t*>(bytes.data()));
}

// QUOREL_COM1 set to modem for every start in this file.
const std::vector<std::string> kEnv = {"QUOREL_COM1=modem"};

}  // namespace

TEST(SettingsE2E, EmulationAndSpeedReachTheNextRunsTerminal) {
  ScratchDir dir;
  WriteSetupFile(dir, [](quorel::CommSetup& s) { s.screenSaverSeconds = 0; });
  {
    PtyScreen p;
    ASSERT_TRUE(StartAtMainMenu(p, dir, kEnv)) << p.Text();
    p.SendKeys("s");
    ASSERT_TRUE(p.WaitForText("SERIAL PORT SETTINGS", 5000)) << p.Text();
    // Emulation is item 7, the baud rate item 2.
    p.SendKeys(Times(kDown, 6) + "+" + Times(kUp, 5) + "++");
    ASSERT_TRUE(p.WaitForRowText(11, "9600", 5000)) << p.Text();
    ASSERT_TRUE(p.WaitForRowText(16, "ANSI", 5000)) << p.Text();
    // The file is read only after the screen has closed, so anything saved on leaving it is
    // counted.
    ASSERT_TRUE(EscUntilGone(p, "SERIAL PORT SETTINGS")) << p.Text();
    quorel::CommSetup saved = SetupOnDisk(dir);
    EXPECT_EQ(saved.emulationIndex, 1);
    EXPECT_EQ(saved.baudIndex, 7);
    ASSERT_TRUE(Quit(p)) << p.Text();
  }
  // The first PtyScreen went out of scope after quitting, so this run sees only what that one left
  // in the directory.
  PtyScreen p;
  ASSERT_TRUE(StartAtMainMenu(p, dir, kEnv)) << p.Text();
  p.SendKeys("t");
  // Terminal mode shows the saved emulation and speed on the status row.
  ASSERT_TRUE(p.WaitForRowText(25, "TERM=ANSI", 10000)) << p.Text();
  EXPECT_TRUE(p.WaitForRowText(25, "BAUD=9600", 5000)) << p.Text();
  // Esc then x, which is Alt-X, leaves terminal mode for the main menu.
  p.SendKeys("\x1bx");
  ASSERT_TRUE(p.WaitForText("MAIN MENU", 5000)) << p.Text();
  EXPECT_TRUE(Quit(p)) << p.Text();
}

TEST(SettingsE2E, SerialSwitchedOffRefusesPhonebookAndTerminal) {
  ScratchDir dir;
  WriteSetupFile(dir, [](quorel::CommSetup& s) { s.screenSaverSeconds = 0; });
  PtyScreen p;
  ASSERT_TRUE(StartAtMainMenu(p, dir, kEnv)) << p.Text();
  p.SendKeys("a");
  ASSERT_TRUE(p.WaitForText("PASSWORD MENU", 5000)) << p.Text();
  p.SendKeys("p");
  ASSERT_TRUE(p.WaitForText("Master Password ?:", 5000)) << p.Text();
  p.SendKeys("plimto\r");
  ASSERT_TRUE(p.WaitForText("Password OK.", 5000)) << p.Text();
  // The next key is sent only once the confirmation has cleared.
  ASSERT_TRUE(p.WaitUntil([&] { return p.Text().find("Password OK.") == std::string::npos; }, 10000)) << p.Text();
  p.SendKeys("t");
  // t switches communication; row 25 then shows the new state.
  ASSERT_TRUE(p.WaitForRowText(25, "Communication: DISABLED", 5000)) << p.Text();
  p.SendKeys("x");
  ASSERT_TRUE(p.WaitUntil([&] { return p.Text().find("PASSWORD MENU") == std::string::npos; }, 5000)) << p.Text();
  EXPECT_EQ(SetupOnDisk(dir).serialEnabled, 0);

  // From the main menu, p opens the phonebook and t terminal mode; with communication off, both
  // must be refused.
  for (const char* entry : {"p", "t"}) {
    SCOPED_TRACE(entry);
    p.SendKeys(entry);
    ASSERT_TRUE(p.WaitForText("ACCESS DENIED: Enter Master Password First.", 5000)) << p.Text();
    ASSERT_TRUE(p.WaitUntil([&] { return p.Text().find("ACCESS DENIED") == std::string::npos; }, 10000)) << p.Text();
    // This is checked after the refusal has cleared, so a terminal session started behind it would
    // show.
    EXPECT_EQ(p.Text().find("TERM="), std::string::npos) << "terminal mode started";
  }
  EXPECT_TRUE(Quit(p)) << p.Text();
}
