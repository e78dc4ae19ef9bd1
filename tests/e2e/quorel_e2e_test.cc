// The real quorel on a pty at 80x25, read back as a user sees it.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>

#include "support/env_var.hh"
#include "support/one_call_service.hh"
#include "support/paths.hh"
#include "support/pty_screen.hh"
#include "support/quorel_start.hh"

using testing_support::BuildDir;
using testing_support::PtyScreen;
using testing_support::ScratchDir;
using testing_support::ShareDir;
using testing_support::StartAtMainMenu;

namespace {

std::string Quorel() { return BuildDir() + "/quorel"; }

// Quorel inside a shell that prints a line before and its exit code after.
std::vector<std::string> ShellAround() {
  return {"/bin/sh", "-c", "echo BEFORE-QUOREL; " + Quorel() + "; echo AFTER-QUOREL:$?; sleep 30"};
}

bool StartInShell(PtyScreen& p, const ScratchDir& dir, std::vector<std::string> env) {
  env.push_back("QUOREL_LOCK_DIR=" + dir.path());
  return p.Start(ShellAround(), env, dir.path());
}

// CPU seconds a process has used so far.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = s.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(s.substr(close + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The pid of quorel, the shell's child.
pid_t QuorelPid(pid_t shell) {
  std::ifstream in("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
  pid_t pid = 0;
  in >> pid;
  return pid;
}

// A host on 127.0.0.1 that echoes what it gets, as a host would echo typed characters, and
// keeps it.
class EchoService {
 public:
  int port() const { return service_.port(); }
  std::string Heard() {
    std::lock_guard<std::mutex> l(mu_);
    return heard_;
  }
  bool CallEnded() const { return service_.CallEnded(); }

 private:
  void Talk(int call, const std::atomic<bool>& stop) {
    while (!stop) {
      pollfd p{call, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[256];
      ssize_t n = read(call, buf, sizeof buf);
      if (n <= 0) break;
      {
        std::lock_guard<std::mutex> l(mu_);
        heard_.append(buf, size_t(n));
      }
      if (write(call, buf, size_t(n)) != n) break;
    }
  }
  std::mutex mu_;
  std::string heard_;
  // Last, so its thread has stopped before what it writes to goes.
  testing_support::OneCallService service_{[this](int call, const std::atomic<bool>& stop) { Talk(call, stop); }};
};

}  // namespace

TEST(QuorelEndToEnd, TitleMenuClockAndQuitGiveTheShellItsScreenBack) {
  ScratchDir dir;
  PtyScreen p;
  ASSERT_TRUE(StartInShell(p, dir, {"QUOREL_HOME=" + ShareDir()}));
  ASSERT_TRUE(p.WaitForText("Version 1.4", 5000)) << p.Text();
  // The message stays about a second: under load it may come and go between two looks at the screen.
  ASSERT_TRUE(p.WaitUntil([&] { return p.RawOutput().find("Communication Set-up File Missing!") != std::string::npos; },
                          5000))
      << p.Text();
  // A key ends the message, and once it has gone another ends the rest of the title, as for
  // a user in a hurry.
  p.SendKeys(" ");
  ASSERT_TRUE(p.WaitUntil([&] { return p.Text().find("Set-up File Missing") == std::string::npos; }, 5000));
  p.SendKeys(" ");
  ASSERT_TRUE(p.WaitForText("MAIN MENU", 15000)) << p.Text();
  EXPECT_TRUE(p.Screen().AltScreen());
  // The menu draws its image first, then the bar, the description and the status line.
  EXPECT_TRUE(p.WaitForRowText(16, "PHONEBOOK : Add, Modify, Delete, Dial Phone-Book Entries", 3000)) << p.Text();
  EXPECT_TRUE(p.WaitForRowText(25, " ENABLED  ", 3000)) << p.Text();
  // The clock on row 6 runs while the menu waits.
  std::string time1 = p.Row(6).substr(p.Row(6).find("Time:"));
  ASSERT_TRUE(p.WaitUntil([&] { return p.Row(6).substr(p.Row(6).find("Time:")) != time1; }, 3000)) << time1;
  EXPECT_TRUE(p.Row(6).find(" AM") != std::string::npos || p.Row(6).find(" PM") != std::string::npos) << p.Row(6);
  p.SendKeys("q");
  ASSERT_TRUE(p.WaitForText("OK  to Quit Program (Y/N) ?", 3000)) << p.Text();
  p.SendKeys("n");
  ASSERT_TRUE(p.WaitUntil([&] { return p.Text().find("OK  to Quit") == std::string::npos; }, 3000));
  p.SendKeys("\x1b");
  ASSERT_TRUE(p.WaitForText("OK  to Quit Program (Y/N) ?", 3000)) << p.Text();
  p.SendKeys("y");
  ASSERT_TRUE(p.WaitForText("AFTER-QUOREL:0", 5000)) << p.Text();
  EXPECT_FALSE(p.Screen().AltScreen());
  EXPECT_NE(p.Text().find("BEFORE-QUOREL"), std::string::npos);
  EXPECT_EQ(p.Text().find("MAIN MENU"), std::string::npos);
  EXPECT_TRUE(dir.Exists("QUOREL.DAT"));
}

TEST(QuorelEndToEnd, MissingScreenFileIsAFatalStopWithExitCodeZero) {
  ScratchDir dir;
  PtyScreen p;
  ASSERT_TRUE(StartInShell(p, dir, {"QUOREL_HOME"}));
  ASSERT_TRUE(p.WaitForText("[ PROGRAM HALTED ! ]", 10000)) << p.Text();
  p.SendKeys(" ");  // the message waits for a key or about four seconds
  ASSERT_TRUE(p.WaitForText("AFTER-QUOREL:0", 10000)) << p.Text();
  EXPECT_NE(p.Text().find("[ FATAL ERROR ENCOUNTERED ]"), std::string::npos) << p.Text();
  EXPECT_NE(p.Text().find("--> [101]<--"), std::string::npos) << p.Text();
  EXPECT_NE(p.Text().find("[ PROGRAM HALTED ! ]"), std::string::npos) << p.Text();
}

// The built-in modem: a call typed by hand in terminal mode (the modem answers in words),
// hung up with Alt-D, then a quit that hangs up once more.
TEST(QuorelEndToEnd, BuiltInModemCallTypedInTerminalModeThenAltDAndQuit) {
  ScratchDir dir;
  EchoService host;
  PtyScreen p;
  const std::string log = dir.path() + "/quorel.log";
  testing_support::WriteSetupFile(dir, [](quorel::CommSetup& s) { s.terminalEcho = 0; });  // the modem echoes
  ASSERT_TRUE(StartAtMainMenu(p, dir, {"QUOREL_COM1=modem", "QUOREL_LOG=" + log}, ShellAround())) << p.Text();
  p.SendKeys("t");
  ASSERT_TRUE(p.WaitForRowText(25, "TERM=", 5000)) << p.Text();
  p.SendKeys("ATDT127.0.0.1:" + std::to_string(host.port()) + "\r");
  ASSERT_TRUE(p.WaitForText("CONNECT", 10000)) << p.Text();
  p.SendKeys("hello");
  ASSERT_TRUE(p.WaitForText("hello", 5000)) << p.Text();  // through the host's echo

  pid_t pid = QuorelPid(p.Pid());
  double cpu0 = CpuSeconds(pid);
  auto t0 = std::chrono::steady_clock::now();
  p.SendKeys("\x1b" "d");  // Alt-D
  ASSERT_TRUE(p.WaitForText("< Modem Disconnected >", 15000)) << p.Text();
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("Alt-D with the built-in modem: %.1f s, quorel used %.2f%% of a core\n", wall,
              100.0 * (CpuSeconds(pid) - cpu0) / wall);
  // Alt-X ends the notice's wait and then leaves terminal mode (once more should it come
  // before the notice waits).
  p.SendKeys("\x1b" "x");
  if (!p.WaitForRowText(25, "Serial Communication", 3000)) p.SendKeys("\x1b" "x");
  ASSERT_TRUE(p.WaitForRowText(25, "Serial Communication", 3000)) << p.Text();
  ASSERT_TRUE(p.WaitUntil([&] { return host.CallEnded(); }, 5000));
  EXPECT_EQ(host.Heard(), "hello+++");
  p.SendKeys("q");
  ASSERT_TRUE(p.WaitForText("OK  to Quit", 3000)) << p.Text();
  auto q0 = std::chrono::steady_clock::now();
  p.SendKeys("y");
  ASSERT_TRUE(p.WaitForText("AFTER-QUOREL:0", 15000)) << p.Text();
  std::printf("Quit after Alt-D (hangs up again): %.1f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - q0).count());
  // Both hang-ups were answered: no "does not respond" path with its retries.
  std::string text = dir.Read("quorel.log");
  size_t first = text.find("modem: hang-up done");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find("modem: hang-up done", first + 1), std::string::npos) << text;
  EXPECT_EQ(text.find("not answered"), std::string::npos) << text;
  EXPECT_NE(text.find("modem: connected to 127.0.0.1:" + std::to_string(host.port())), std::string::npos) << text;
}
