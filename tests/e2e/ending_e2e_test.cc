// The real quorel ended from outside while it holds a serial device: it must give back
// the user's terminal, the device's settings and its lock, keep a set-up change made in
// that visit, and leave no spooler behind. Runs that only wait for the title go side by
// side, so the table costs about one start-up.
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "app/setup.hh"
#include "support/paths.hh"
#include "support/pty_screen.hh"

using testing_support::BuildDir;
using testing_support::PtyScreen;
using testing_support::ScratchDir;
using testing_support::ShareDir;

namespace {

// The far end of COM1: a pty pair the test holds. Nothing answers on it.
struct Device {
  Device() {
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    tcgetattr(slave, &before);
  }
  ~Device() {
    close(master);
    close(slave);
  }
  std::string LockName() const { return "LCK..pts_" + path.substr(path.rfind('/') + 1); }
  bool SettingsAsBefore() const {
    termios now{};
    if (tcgetattr(slave, &now) != 0) return false;
    return now.c_iflag == before.c_iflag && now.c_oflag == before.c_oflag && now.c_cflag == before.c_cflag &&
           now.c_lflag == before.c_lflag && std::memcmp(now.c_cc, before.c_cc, sizeof now.c_cc) == 0 &&
           cfgetispeed(&now) == cfgetispeed(&before) && cfgetospeed(&now) == cfgetospeed(&before);
  }
  int master = -1, slave = -1;
  std::string path;
  termios before{};
};

// Polls the pty until cond holds, for conditions the screen does not show.
bool Eventually(PtyScreen& p, const std::function<bool()>& cond, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (cond()) return true;
    p.Drain(20);
  }
  return cond();
}

// One quorel in its own directory with COM1 on its own device, run by a shell that notes the
// terminal's settings before and after it, and its exit code.
struct Session {
  explicit Session(bool autoDisconnect, std::vector<std::string> env = {}) {
    quorel::CommSetup s;
    quorel::SetDefaults(s);
    s.portNumber = 1;
    s.serialEnabled = 1;
    s.autoModemSetup = 0;  // terminal mode at once
    s.autoDisconnect = autoDisconnect ? 1 : 0;
    auto rec = quorel::EncodeSetup(s);
    dir.Write("QUOREL.DAT", std::string(rec.begin(), rec.end()));
    std::string cmd = "ulimit -c 0; stty -g > before.stty; " + BuildDir() +
                      "/quorel; echo AFTER-QUOREL:$?; stty -g > after.stty";
    env.insert(env.end(), {"QUOREL_HOME=" + ShareDir(), "QUOREL_COM1=" + dev.path, "QUOREL_LOCK_DIR=" + dir.path(),
                           "QUOREL_LOG=" + dir.path() + "/quorel.log"});
    started = p.Start({"/bin/sh", "-c", cmd}, env, dir.path());
  }

  void PassTitle() {
    ASSERT_TRUE(started);
    ASSERT_TRUE(p.WaitForText("Version 1.4", 10000)) << p.Text();
    p.SendKeys(" ");  // ends the title
  }

  // From the main menu into terminal mode on COM1.
  void EnterTerminal() {
    ASSERT_TRUE(p.WaitForRowText(16, "PHONEBOOK : Add", 10000)) << p.Text();
    p.SendKeys("t");
    ASSERT_TRUE(p.WaitForRowText(25, "[Alt-X]", 5000)) << p.Text();
    EXPECT_TRUE(dir.Exists(dev.LockName()));
    EXPECT_FALSE(dev.SettingsAsBefore()) << "the device should be in raw mode now";
    std::ifstream children("/proc/" + std::to_string(p.Pid()) + "/task/" + std::to_string(p.Pid()) + "/children");
    children >> quorel;
    ASSERT_GT(quorel, 0);
  }

  // A set-up change made in this visit: a new capture log named with Alt-O.
  void OpenNewLog() {
    p.SendKeys("\x1bo");
    ASSERT_TRUE(p.WaitForText("Enter Log Filename", 5000)) << p.Text();
    p.SendKeys("SIGNAL.LOG\r");
    ASSERT_TRUE(p.WaitForText("Log File Now Open !", 5000)) << p.Text();
  }

  bool LockLeft() const {
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind("LCK..", 0) == 0) return true;
    return false;
  }

  std::string SavedLogName() const {
    std::string bytes = dir.Read("QUOREL.DAT");
    if (bytes.size() != quorel::kSetupRecordSize) return "(no set-up file)";
    return quorel::DecodeSetup(reinterpret_cast<const uint8_t*>(bytes.data())).logFileName.Text();
  }

  // What any end must leave: the user's terminal and the device as they were, no lock.
  void ExpectGivenBack(int exitCode) {
    int status = 0;
    ASSERT_TRUE(p.WaitExit(15000, &status)) << p.Text();
    EXPECT_NE(p.Text().find("AFTER-QUOREL:" + std::to_string(exitCode)), std::string::npos) << p.Text();
    EXPECT_FALSE(p.Screen().AltScreen());
    EXPECT_EQ(dir.Read("before.stty"), dir.Read("after.stty"));
    EXPECT_TRUE(dev.SettingsAsBefore());
    EXPECT_FALSE(LockLeft());
  }

  ScratchDir dir;
  Device dev;
  PtyScreen p;
  bool started = false;
  pid_t quorel = 0;
};

// Sessions run side by side. Scratch directories change the working directory, so the last
// made goes first.
struct Sessions : std::vector<std::unique_ptr<Session>> {
  ~Sessions() {
    while (!empty()) pop_back();
  }
};

}  // namespace

TEST(QuorelEnding, EverySignalThatEndsItGivesBackTheTerminalAndTheDevice) {
  struct Case {
    int sig;
    bool orderly;  // through the shut-down, exit code 0, set-up saved; else the signal's own end
  };
  const Case cases[] = {{SIGTERM, true},  {SIGHUP, true},  {SIGINT, true}, {SIGQUIT, false},
                        {SIGUSR1, false}, {SIGALRM, false}, {SIGSEGV, false}};
  Sessions runs;
  for (size_t i = 0; i < std::size(cases); ++i) runs.push_back(std::make_unique<Session>(false));
  for (auto& r : runs) ASSERT_NO_FATAL_FAILURE(r->PassTitle());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(strsignal(cases[i].sig));
    Session& r = *runs[i];
    ASSERT_NO_FATAL_FAILURE(r.EnterTerminal());
    ASSERT_NO_FATAL_FAILURE(r.OpenNewLog());
    ASSERT_EQ(kill(r.quorel, cases[i].sig), 0);
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(strsignal(cases[i].sig));
    Session& r = *runs[i];
    r.ExpectGivenBack(cases[i].orderly ? 0 : 128 + cases[i].sig);
    if (!cases[i].orderly) continue;
    EXPECT_EQ(r.SavedLogName(), "SIGNAL.LOG");
    EXPECT_NE(r.dir.Read("quorel.log").find("shut-down done"), std::string::npos) << r.dir.Read("quorel.log");
  }
}

TEST(QuorelEnding, SecondSignalCutsTheHangUpShortAndStillKeepsEverything) {
  Session r(true);  // hangs up at exit: nobody answers, so that would take a while
  ASSERT_NO_FATAL_FAILURE(r.PassTitle());
  ASSERT_NO_FATAL_FAILURE(r.EnterTerminal());
  ASSERT_NO_FATAL_FAILURE(r.OpenNewLog());
  kill(r.quorel, SIGTERM);
  ASSERT_TRUE(r.p.WaitForText("Disconnecting Modem. Please Standby !", 5000)) << r.p.Text();
  kill(r.quorel, SIGTERM);
  r.ExpectGivenBack(0);
  EXPECT_EQ(r.SavedLogName(), "SIGNAL.LOG");
  std::string log = r.dir.Read("quorel.log");
  EXPECT_NE(log.find("asked again, ending at once"), std::string::npos) << log;
  EXPECT_NE(log.find("shut-down cut short"), std::string::npos) << log;
}

TEST(QuorelEnding, SpoolerThatDoesNotReadIsEndedAtExit) {
  struct Case {
    const char* spooler;  // run with the file for its PID as $1
    bool bySignal;        // else quit from the main menu
  };
  const Case cases[] = {{"exec sleep 1000", true}, {"trap '' TERM; exec sleep 1000", false}};
  ScratchDir spool;
  Sessions runs;
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string lpt = "|echo $$ > " + spool.path() + "/" + std::to_string(i) + ".pid; " + cases[i].spooler;
    runs.push_back(
        std::make_unique<Session>(false, std::vector<std::string>{"QUOREL_LPT1=" + lpt, "QUOREL_LPT2=" + lpt,
                                                                  "QUOREL_LPT3=" + lpt}));
  }
  for (auto& r : runs) ASSERT_NO_FATAL_FAILURE(r->PassTitle());
  std::vector<pid_t> spoolers;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].spooler);
    Session& r = *runs[i];
    ASSERT_NO_FATAL_FAILURE(r.EnterTerminal());
    r.p.SendKeys("\x1bp");  // printer echo on: the spooler starts
    pid_t pid = 0;
    std::string pidFile = std::to_string(i) + ".pid";
    ASSERT_TRUE(Eventually(r.p, [&] { return (pid = atoi(spool.Read(pidFile).c_str())) > 0; }, 5000));
    ASSERT_EQ(kill(pid, 0), 0);
    spoolers.push_back(pid);
    if (cases[i].bySignal) {
      kill(r.quorel, SIGTERM);
      continue;
    }
    r.p.SendKeys("\x1bx");
    ASSERT_TRUE(r.p.WaitForRowText(16, "TERMINAL  : Enter", 5000)) << r.p.Text();
    r.p.SendKeys("q");
    ASSERT_TRUE(r.p.WaitForText("OK  to Quit", 3000)) << r.p.Text();
    r.p.SendKeys("y");
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].spooler);
    runs[i]->ExpectGivenBack(0);
    // Reaped by quorel before it ended: not even a zombie is left.
    EXPECT_EQ(kill(spoolers[i], 0), -1);
    EXPECT_EQ(errno, ESRCH);
  }
}
