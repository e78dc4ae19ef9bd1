// The wrapper on a real pty, read back through libvterm: pop-ups over less and over a
// program on the alternate screen, output that comes while the pop-up is up, a second
// install, kremove, and the shell's exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/paths.hh"
#include "support/pty_screen.hh"

namespace {

using testing_support::BuildDir;
using testing_support::PtyScreen;
using testing_support::ScratchDir;
using testing_support::VtScreen;

constexpr int kWaitMs = 10000;

// Everything a user can see: every cell's text and looks, the cursor and the screen in use.
std::string Look(const VtScreen& s) {
  std::string out = s.Text();
  // Only the first 25 rows and 80 columns are compared. r marks reverse video and k marks blink.
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      out += std::to_string(s.CellFg(col, row)) + "/" + std::to_string(s.CellBg(col, row)) +
             (s.CellBold(col, row) ? "b" : "") + (s.CellReverse(col, row) ? "r" : "") +
             (s.CellBlink(col, row) ? "k" : "") + " ";
  // The cursor position, whether it shows, and which screen is in use are all part of the look, so
  // a pop-up that leaves any of them changed makes the comparison fail.
  out += "\ncursor " + std::to_string(s.CursorRow()) + "," + std::to_string(s.CursorCol()) +
         (s.CursorVisible() ? " shown" : " hidden") + (s.AltScreen() ? " alt" : " main");
  return out;
}

// Each test has its own scratch directory, used as HOME, XDG_RUNTIME_DIR and working directory, so
// every wrapper's control socket lives under that test's directory.
class Resident : public ::testing::Test {
 protected:
  std::vector<std::string> Env() const {
    // The build directory and its tests directory come first in PATH so that the shell under the
    // wrapper finds resident_host and kremove.
    return {"SHELL=/bin/sh", "PS1=$ ", "ENV", "HOME=" + dir_.path(), "XDG_RUNTIME_DIR=" + dir_.path(),
            "PATH=" + BuildDir() + ":" + BuildDir() + "/tests:/usr/bin:/bin"};
  }
  // Waits for the host's banner and then for the prompt, so that typed keys reach the shell.
  void StartHost(PtyScreen& p, const std::vector<std::string>& argv) {
    ASSERT_TRUE(p.Start(argv, Env(), dir_.path()));
    ASSERT_TRUE(p.WaitForText("host: resident", kWaitMs)) << p.Text();
    ASSERT_TRUE(p.WaitForText("$ ", kWaitMs)) << p.Text();
  }
  void Start() { StartHost(p_, {BuildDir() + "/tests/resident_host"}); }
  void Type(const std::string& line) { ASSERT_TRUE(p_.SendKeys(line + "\r")); }
  // Settles the screen: output stops for a moment.
  void Settle() { p_.Drain(300); }
  // Alt-=, the pop-up on screen, Esc, and the screen exactly as before.
  void PopUpAndBack(const std::string& hotKey = "\x1b=") {
    Settle();
    std::string before = Look(p_.Screen());
    ASSERT_TRUE(p_.SendKeys(hotKey));
    ASSERT_TRUE(p_.WaitForText("TEST POP-UP", kWaitMs)) << p_.Text();
    ASSERT_TRUE(p_.SendKeys("\x1b"));
    // Waits rather than checking once, because the repaint arrives only after the pop-up has
    // closed.
    EXPECT_TRUE(p_.WaitUntil([&] { return Look(p_.Screen()) == before; }, kWaitMs))
        << "before:\n" << before.substr(0, 81 * 25) << "after:\n" << p_.Text();
  }
  // The kestri directory under XDG_RUNTIME_DIR, with the socket named after the pid of the process
  // started on the pty.
  std::string SocketPath() const { return dir_.path() + "/kestri/kestri-" + std::to_string(p_.Pid()); }

  ScratchDir dir_;
  PtyScreen p_;
};

TEST_F(Resident, PopUpOverLessScrolledToItsMiddle) {
  // Each line mixes colour and bold escapes and a box-drawing character, and every fifth line adds
  // two wide characters, so the repaint has to bring back colours, multi-byte text and
  // double-width cells.
  std::string text;
  for (int i = 1; i <= 300; ++i)
    text += "line " + std::to_string(i) + " \x1b[3" + std::to_string(i % 8) + ";1mcolour\x1b[0m \xe2\x94\x80 " +
            (i % 5 == 0 ? "\xe6\x97\xa5\xe6\x9c\xac" : "") + "\n";
  dir_.Write("long.txt", text);
  Start();
  Type("less -R long.txt");
  ASSERT_TRUE(p_.WaitForText("line 1 ", kWaitMs)) << p_.Text();
  ASSERT_TRUE(p_.SendKeys("150g"));
  ASSERT_TRUE(p_.WaitForRowText(1, "line 150 ", kWaitMs)) << p_.Text();
  PopUpAndBack();
  ASSERT_TRUE(p_.SendKeys("j"));  // less goes on as if nothing happened
  EXPECT_TRUE(p_.WaitForRowText(1, "line 151 ", kWaitMs)) << p_.Text();
  ASSERT_TRUE(p_.SendKeys("q"));
}

TEST_F(Resident, PopUpOverTheAlternateScreenWithTheCursorHidden) {
  Start();
  Type("echo before the app");
  // Goes to the alternate screen, hides the cursor, clears, writes in 256 colours and in true
  // colour, and moves the cursor to row 5, column 9. It then waits in read until Enter, after
  // which it shows the cursor and leaves the alternate screen.
  Type("printf '\\033[?1049h\\033[?25l\\033[H\\033[2J\\033[1;38;5;208mALT\\033[48;2;10;20;30m SCREEN\\033[0m"
       "\\033[5;9H'; read x; printf '\\033[?25h\\033[?1049l'");
  ASSERT_TRUE(p_.WaitForText("ALT SCREEN", kWaitMs)) << p_.Text();
  ASSERT_TRUE(p_.Screen().AltScreen());
  PopUpAndBack("\xbd");  // the meta form
  // The empty line ends the read, so the main screen with the earlier echo has to come back.
  Type("");
  ASSERT_TRUE(p_.WaitUntil([&] { return !p_.Screen().AltScreen(); }, kWaitMs));
  EXPECT_TRUE(p_.WaitForText("before the app", kWaitMs)) << p_.Text();
  EXPECT_TRUE(p_.Screen().CursorVisible());
}

TEST_F(Resident, PopUpOverVim) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "vim line " + std::to_string(i) + "\n";
  dir_.Write("v.txt", text);
  Start();
  // vim without any setup file or viminfo, so the screen depends only on the file.
  Type("vim -u NONE -N -i NONE v.txt");
  ASSERT_TRUE(p_.WaitForText("vim line 1", kWaitMs)) << p_.Text();
  ASSERT_TRUE(p_.SendKeys("40Gzz:syntax on\r"));
  ASSERT_TRUE(p_.WaitForText("vim line 52", kWaitMs)) << p_.Text();
  PopUpAndBack();
  ASSERT_TRUE(p_.SendKeys("\x06"));  // a page on: vim's screen and cursor are where it believes
  ASSERT_TRUE(p_.WaitForText("vim line 70", kWaitMs)) << p_.Text();
  ASSERT_TRUE(p_.SendKeys(":q!\r"));
  ASSERT_TRUE(p_.WaitUntil([&] { return !p_.Screen().AltScreen(); }, kWaitMs));
}

TEST_F(Resident, OutputWhileThePopUpIsUpShowsAfterIt) {
  // cat blocks on the FIFO until the test writes, so its output arrives exactly while the pop-up
  // is up.
  ASSERT_EQ(mkfifo((dir_.path() + "/fifo").c_str(), 0600), 0);
  Start();
  Type("cat fifo");
  Settle();
  ASSERT_TRUE(p_.SendKeys("\x1b="));
  ASSERT_TRUE(p_.WaitForText("TEST POP-UP", kWaitMs)) << p_.Text();
  {
    // Opening the FIFO for writing frees cat, and closing the stream at the end of the block sends
    // the line.
    std::ofstream fifo(dir_.path() + "/fifo");
    fifo << "LATE-OUTPUT\n";
  }
  p_.Drain(300);
  // Output produced while the pop-up is up is held back from the screen.
  EXPECT_EQ(p_.Text().find("LATE-OUTPUT"), std::string::npos) << p_.Text();
  ASSERT_TRUE(p_.SendKeys("\x1b"));
  // After Esc, the held line appears and none of the pop-up is left.
  EXPECT_TRUE(p_.WaitForText("LATE-OUTPUT", kWaitMs)) << p_.Text();
  EXPECT_EQ(p_.Text().find("TEST POP-UP"), std::string::npos) << p_.Text();
}

TEST_F(Resident, SecondInstallKremoveTwiceThenTheKeyIsTheProgramsAndExitEndsIt) {
  // The script saves the terminal settings before and after the wrapper and echoes its exit code,
  // so both can be checked at the end.
  dir_.Write("run.sh", "stty -g > before; resident_host; echo \"wrapper ended $?\"; stty -g > after\n");
  StartHost(p_, {"/bin/sh", dir_.path() + "/run.sh"});
  // The wrapper started by the script is resident, so a second one started from its shell refuses.
  Type("resident_host");
  ASSERT_TRUE(p_.WaitForText("host: already resident", kWaitMs)) << p_.Text();
  Type("kremove");
  ASSERT_TRUE(p_.WaitForText("Kestrinal successfully removed from residency", kWaitMs)) << p_.Text();
  // The first kremove succeeds; a second one finds no copy.
  Type("kremove");
  ASSERT_TRUE(p_.WaitForText("Kestrinal resident can not be detected", kWaitMs)) << p_.Text();
  Type("cat -v");
  Settle();
  // With the copy removed, Alt-= reaches the program unchanged, and cat -v shows the Esc as ^[.
  ASSERT_TRUE(p_.SendKeys("\x1b=after\r"));
  ASSERT_TRUE(p_.WaitForText("^[=after", kWaitMs)) << p_.Text();
  ASSERT_TRUE(p_.SendKeys("\x1b"));  // a lone Esc reaches the program too
  Settle();
  ASSERT_TRUE(p_.SendKeys("z\r"));
  ASSERT_TRUE(p_.WaitForText("^[z", kWaitMs)) << p_.Text();
  EXPECT_EQ(p_.Text().find("TEST POP-UP"), std::string::npos) << p_.Text();
  // Ctrl-D ends cat, and exit 3 ends the wrapper's shell; the wrapper has to pass that 3 on to the
  // script.
  ASSERT_TRUE(p_.SendKeys("\x04"));
  Type("clear; exit 3");
  ASSERT_TRUE(p_.WaitForText("wrapper ended 3", kWaitMs)) << p_.Text();
  int status = 0;
  ASSERT_TRUE(p_.WaitExit(kWaitMs, &status));
  // The terminal settings after the wrapper must equal those saved before it.
  EXPECT_EQ(dir_.Read("before"), dir_.Read("after"));
}

TEST_F(Resident, InstallsAgainAfterRemoval) {
  Start();
  Type("kremove");
  ASSERT_TRUE(p_.WaitForText("Kestrinal successfully removed from residency", kWaitMs)) << p_.Text();
  Type("clear; resident_host");
  ASSERT_TRUE(p_.WaitForText("host: resident", kWaitMs)) << p_.Text();
  ASSERT_TRUE(p_.WaitForText("$ ", kWaitMs)) << p_.Text();
  // The new copy's pop-up must also give the screen back exactly.
  PopUpAndBack();
}

TEST_F(Resident, KremoveOnAnotherTerminalLeavesTheCopyAlone) {
  Start();
  // A program on another pty with the socket's path, as under a wrapper stacked on this one.
  PtyScreen other;
  std::vector<std::string> env = Env();
  // The socket path is right, but kremove runs on another pty and must report no copy; the later
  // pop-up proves the copy still works.
  env.push_back(std::string("KESTRI_SOCKET=") + SocketPath());
  ASSERT_TRUE(other.Start({BuildDir() + "/kremove"}, env, dir_.path()));
  EXPECT_TRUE(other.WaitForText("Kestrinal resident can not be detected", kWaitMs)) << other.Text();
  PopUpAndBack();
}

TEST_F(Resident, KremoveWhileThePopUpIsUpUnhooksButCannotFree) {
  // Two pipes: one starts kremove while the pop-up is up, the other tells that it has run.
  ASSERT_EQ(mkfifo((dir_.path() + "/go").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir_.path() + "/back").c_str(), 0600), 0);
  // Opened non-blocking so this open does not wait for a writer; poll later sees the echo arrive.
  int back = open((dir_.path() + "/back").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(back, 0);
  Start();
  // In the background: wait for go, run kremove, then write to back.
  Type("(cat go > /dev/null; kremove; echo ran > back) &");
  Settle();
  ASSERT_TRUE(p_.SendKeys("\x1b="));
  ASSERT_TRUE(p_.WaitForText("TEST POP-UP", kWaitMs)) << p_.Text();
  { std::ofstream(dir_.path() + "/go") << "now\n"; }
  pollfd ran{back, POLLIN, 0};
  // back becomes readable only once kremove has run.
  EXPECT_EQ(poll(&ran, 1, kWaitMs), 1);
  close(back);
  ASSERT_TRUE(p_.SendKeys("\x1b"));
  // kremove's error shows once the pop-up is gone.
  ASSERT_TRUE(p_.WaitForText("Error removing Kestrinal", kWaitMs)) << p_.Text();
  Type("clear; kremove");  // unhooked, so no longer found
  ASSERT_TRUE(p_.WaitForText("Kestrinal resident can not be detected", kWaitMs)) << p_.Text();
  Type("cat -v");
  Settle();
  // The hot key is no longer taken, so cat -v shows it.
  ASSERT_TRUE(p_.SendKeys("\x1b=\r"));
  ASSERT_TRUE(p_.WaitForText("^[=", kWaitMs)) << p_.Text();
}

TEST_F(Resident, WindowSizeReachesTheShellAndThePopUpStaysExact) {
  Start();
  // The size set here has to reach the shell, which stty shows as rows and columns.
  p_.Resize(30, 100);
  Type("stty size");
  ASSERT_TRUE(p_.WaitForText("30 100", kWaitMs)) << p_.Text();
  Settle();
  ASSERT_TRUE(p_.SendKeys("\x1b="));
  ASSERT_TRUE(p_.WaitForText("TEST POP-UP", kWaitMs)) << p_.Text();
  p_.Resize(25, 80);  // changed while the pop-up is up: the screen is painted from the mirror
  ASSERT_TRUE(p_.SendKeys("\x1b"));
  // Back once the shell's screen is: the pop-up gone and the earlier answer there again.
  ASSERT_TRUE(p_.WaitUntil([&] {
    return p_.Text().find("TEST POP-UP") == std::string::npos && p_.Text().find("30 100") != std::string::npos;
  }, kWaitMs)) << p_.Text();
  Type("clear; stty size");
  EXPECT_TRUE(p_.WaitForText("25 80", kWaitMs)) << p_.Text();
}

// kill -KILL ends the shell through signal 9, and the wrapper exits with 128 + 9 = 137.
TEST_F(Resident, ShellEndsTheWrapperWithItsStatus) {
  const struct {
    const char* command;
    int code;
  } cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"kill -KILL $$", 128 + 9}};
  for (const auto& c : cases) {
    PtyScreen p;
    // The host is given /bin/sh as the command to run.
    ASSERT_TRUE(p.Start({BuildDir() + "/tests/resident_host", "/bin/sh"}, Env(), dir_.path()));
    ASSERT_TRUE(p.WaitForText("$ ", kWaitMs)) << p.Text();
    ASSERT_TRUE(p.SendKeys(std::string(c.command) + "\r"));
    int status = 0;
    ASSERT_TRUE(p.WaitExit(kWaitMs, &status)) << c.command;
    ASSERT_TRUE(WIFEXITED(status)) << c.command;
    EXPECT_EQ(WEXITSTATUS(status), c.code) << c.command;
  }
}

}  // namespace
