// The real quorel on a pty at 80x25, read back as a user sees it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/paths.hh"
#include "support/pty_screen.hh"

using testing_support::BuildDir;
using testing_support::PtyScreen;
using testing_support::ScratchDir;
using testing_support::ShareDir;

namespace {

std::string Quorel() { return BuildDir() + "/quorel"; }

// Runs quorel from a shell that prints a line before and its exit code after.
bool StartInShell(PtyScreen& p, const ScratchDir& dir, std::vector<std::string> env) {
  std::string cmd = "echo BEFORE-QUOREL; " + Quorel() + "; echo AFTER-QUOREL:$?; sleep 30";
  env.push_back("QUOREL_LOCK_DIR=" + dir.path());
  return p.Start({"/bin/sh", "-c", cmd}, env, dir.path());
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

// A modem on the far end of a pty, run by a thread: it echoes what it gets and answers each
// command line with "0" (OK), or says nothing at all when silent.
class PtyModem {
 public:
  explicit PtyModem(bool answers) : answers_(answers) {
    char name[128];
    openpty(&master_, &slave_, name, nullptr, nullptr);
    path_ = name;
    thread_ = std::thread([this] { Serve(); });
  }
  ~PtyModem() {
    stop_ = true;
    thread_.join();
    close(master_);
    close(slave_);
  }
  const std::string& path() const { return path_; }
  std::string Heard() {
    std::lock_guard<std::mutex> l(mu_);
    return heard_;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[256];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      {
        std::lock_guard<std::mutex> l(mu_);
        heard_.append(buf, size_t(n));
      }
      if (!answers_) continue;
      for (ssize_t i = 0; i < n; ++i) {
        if (write(master_, &buf[i], 1) != 1) break;
        if (buf[i] == '\r') {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          if (write(master_, "0\r", 2) != 2) break;
        }
      }
    }
  }
  bool answers_;
  int master_ = -1, slave_ = -1;
  std::string path_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::string heard_;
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
  ASSERT_TRUE(p.WaitForText("AFTER-QUOREL:0", 10000)) << p.Text();
  EXPECT_NE(p.Text().find("[ FATAL ERROR ENCOUNTERED ]"), std::string::npos) << p.Text();
  EXPECT_NE(p.Text().find("--> [101]<--"), std::string::npos) << p.Text();
  EXPECT_NE(p.Text().find("[ PROGRAM HALTED ! ]"), std::string::npos) << p.Text();
}

TEST(QuorelEndToEnd, DisconnectEntryWithAnAnsweringAndASilentModem) {
  struct Case {
    bool answers;
    const char* shown;
  };
  const Case cases[] = {{true, "< Modem Disconnected >"}, {false, "< Modem Does NOT Respond >"}};
  for (const Case& c : cases) {
    ScratchDir dir;
    PtyModem modem(c.answers);
    PtyScreen p;
    ASSERT_TRUE(StartInShell(p, dir, {"QUOREL_HOME=" + ShareDir(), "QUOREL_COM1=" + modem.path()}));
    ASSERT_TRUE(p.WaitForText("MAIN MENU", 15000)) << p.Text();
    pid_t pid = QuorelPid(p.Pid());
    double cpu0 = CpuSeconds(pid);
    auto t0 = std::chrono::steady_clock::now();
    p.SendKeys("d");
    ASSERT_TRUE(p.WaitForText("Disconnecting Modem. Please Standby !", 3000)) << p.Text();
    ASSERT_TRUE(p.WaitForText(c.shown, 30000)) << p.Text();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("DISCONNECT with a %s modem: %.1f s, quorel used %.2f%% of a core\n",
                c.answers ? "answering" : "silent", wall, 100.0 * (CpuSeconds(pid) - cpu0) / wall);
    EXPECT_NE(modem.Heard().find("+++"), std::string::npos);
    EXPECT_NE(modem.Heard().find("ATH\r"), std::string::npos);
    ASSERT_TRUE(p.WaitUntil([&] { return p.Text().find(c.shown) == std::string::npos; }, 5000));
    // Quitting hangs up again (auto-disconnect) and ends normally.
    p.SendKeys("q");
    ASSERT_TRUE(p.WaitForText("OK  to Quit", 3000));
    p.SendKeys("y");
    ASSERT_TRUE(p.WaitForText("AFTER-QUOREL:0", 40000)) << p.Text();
  }
}
