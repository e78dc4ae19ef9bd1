// The real quorel ended from outside while it holds a serial device: it must give back
// the user's terminal, the device's settings and its lock, keep a set-up change made in
// that visit, and leave no spooler behind.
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

// A set-up with COM1 ready for terminal mode at once (no modem set-up on entry).
void WriteSetup(const ScratchDir& dir, bool autoDisconnect) {
  quorel::CommSetup s;
  quorel::SetDefaults(s);
  s.portNumber = 1;
  s.serialEnabled = 1;
  s.autoModemSetup = 0;
  s.autoDisconnect = autoDisconnect ? 1 : 0;
  auto rec = quorel::EncodeSetup(s);
  dir.Write("QUOREL.DAT", std::string(rec.begin(), rec.end()));
}

std::string SavedLogName(const ScratchDir& dir) {
  std::string bytes = dir.Read("QUOREL.DAT");
  if (bytes.size() != quorel::kSetupRecordSize) return "(no set-up file)";
  return quorel::DecodeSetup(reinterpret_cast<const uint8_t*>(bytes.data())).logFileName.Text();
}

bool LockLeft(const ScratchDir& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename().string().rfind("LCK..", 0) == 0) return true;
  return false;
}

// Polls the pty until cond holds, for conditions the screen does not show.
bool Eventually(PtyScreen& p, const std::function<bool()>& cond, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (cond()) return true;
    p.Drain(20);
  }
  return cond();
}

// quorel run by a shell that notes the terminal's settings before and after it, and its exit code.
bool StartInShell(PtyScreen& p, const ScratchDir& dir, const Device& dev, std::vector<std::string> env) {
  std::string cmd = "stty -g > before.stty; " + BuildDir() + "/quorel; echo AFTER-QUOREL:$?; stty -g > after.stty";
  env.insert(env.end(), {"QUOREL_HOME=" + ShareDir(), "QUOREL_COM1=" + dev.path, "QUOREL_LOCK_DIR=" + dir.path(),
                         "QUOREL_LOG=" + dir.path() + "/quorel.log"});
  return p.Start({"/bin/sh", "-c", cmd}, env, dir.path());
}

pid_t QuorelPid(pid_t shell) {
  std::ifstream in("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
  pid_t pid = 0;
  in >> pid;
  return pid;
}

// From the title to terminal mode on COM1, then a new capture log named with Alt-O.
void EnterTerminalAndOpenLog(PtyScreen& p, const ScratchDir& dir, const Device& dev) {
  ASSERT_TRUE(p.WaitForText("Version 1.4", 5000)) << p.Text();
  p.SendKeys(" ");  // ends the title
  ASSERT_TRUE(p.WaitForRowText(16, "PHONEBOOK : Add", 5000)) << p.Text();
  p.SendKeys("t");
  ASSERT_TRUE(p.WaitForRowText(25, "[Alt-X]", 5000)) << p.Text();
  EXPECT_TRUE(dir.Exists(dev.LockName()));
  EXPECT_FALSE(dev.SettingsAsBefore()) << "the device should be in raw mode now";
  p.SendKeys("\x1bo");
  ASSERT_TRUE(p.WaitForText("Enter Log Filename", 3000)) << p.Text();
  p.SendKeys("SIGNAL.LOG\r");
  ASSERT_TRUE(p.WaitForText("Log File Now Open !", 3000)) << p.Text();
}

// What an end from outside must leave behind.
void ExpectEndedCleanly(PtyScreen& p, const ScratchDir& dir, const Device& dev) {
  EXPECT_NE(p.Text().find("AFTER-QUOREL:0"), std::string::npos) << p.Text();
  EXPECT_FALSE(p.Screen().AltScreen());
  EXPECT_EQ(dir.Read("before.stty"), dir.Read("after.stty"));
  EXPECT_TRUE(dev.SettingsAsBefore());
  EXPECT_FALSE(LockLeft(dir));
  EXPECT_EQ(SavedLogName(dir), "SIGNAL.LOG");
  EXPECT_TRUE(dir.Exists("SIGNAL.LOG"));
}

}  // namespace

TEST(QuorelEnding, TerminationSignalsInTerminalModeEndThroughTheShutDown) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    ScratchDir dir;
    Device dev;
    WriteSetup(dir, false);
    PtyScreen p;
    ASSERT_TRUE(StartInShell(p, dir, dev, {}));
    EnterTerminalAndOpenLog(p, dir, dev);
    pid_t quorel = QuorelPid(p.Pid());
    ASSERT_GT(quorel, 0);
    kill(quorel, sig);
    int status = 0;
    ASSERT_TRUE(p.WaitExit(15000, &status)) << p.Text();
    ExpectEndedCleanly(p, dir, dev);
    EXPECT_NE(dir.Read("quorel.log").find("shut-down done"), std::string::npos) << dir.Read("quorel.log");
  }
}

TEST(QuorelEnding, SecondSignalCutsTheHangUpShortAndStillKeepsEverything) {
  ScratchDir dir;
  Device dev;
  WriteSetup(dir, true);  // hangs up at exit: nobody answers, so that takes a while
  PtyScreen p;
  ASSERT_TRUE(StartInShell(p, dir, dev, {}));
  EnterTerminalAndOpenLog(p, dir, dev);
  pid_t quorel = QuorelPid(p.Pid());
  ASSERT_GT(quorel, 0);
  kill(quorel, SIGTERM);
  ASSERT_TRUE(p.WaitForText("Disconnecting Modem. Please Standby !", 5000)) << p.Text();
  kill(quorel, SIGTERM);
  int status = 0;
  ASSERT_TRUE(p.WaitExit(15000, &status)) << p.Text();
  ExpectEndedCleanly(p, dir, dev);
  std::string log = dir.Read("quorel.log");
  EXPECT_NE(log.find("asked again, ending at once"), std::string::npos) << log;
  EXPECT_NE(log.find("shut-down cut short"), std::string::npos) << log;
}

TEST(QuorelEnding, SpoolerThatDoesNotReadIsEndedAtExit) {
  ScratchDir dir;
  Device dev;
  WriteSetup(dir, false);
  std::string spooler = "|echo $$ > " + dir.path() + "/spooler.pid; exec sleep 1000";
  PtyScreen p;
  ASSERT_TRUE(p.Start({BuildDir() + "/quorel"},
                      {"QUOREL_HOME=" + ShareDir(), "QUOREL_COM1=" + dev.path, "QUOREL_LOCK_DIR=" + dir.path(),
                       "QUOREL_LPT1=" + spooler, "QUOREL_LPT2=" + spooler, "QUOREL_LPT3=" + spooler},
                      dir.path()));
  ASSERT_TRUE(p.WaitForText("Version 1.4", 5000)) << p.Text();
  p.SendKeys(" ");
  ASSERT_TRUE(p.WaitForRowText(16, "PHONEBOOK : Add", 5000)) << p.Text();
  p.SendKeys("t");
  ASSERT_TRUE(p.WaitForRowText(25, "[Alt-X]", 5000)) << p.Text();
  p.SendKeys("\x1bp");  // printer echo on: the spooler starts
  pid_t spoolerPid = 0;
  ASSERT_TRUE(Eventually(p, [&] { return (spoolerPid = atoi(dir.Read("spooler.pid").c_str())) > 0; }, 5000));
  ASSERT_EQ(kill(spoolerPid, 0), 0);
  p.SendKeys("\x1bx");
  ASSERT_TRUE(p.WaitForRowText(16, "TERMINAL  : Enter", 5000)) << p.Text();
  p.SendKeys("q");
  ASSERT_TRUE(p.WaitForText("OK  to Quit", 3000)) << p.Text();
  p.SendKeys("y");
  int status = 0;
  ASSERT_TRUE(p.WaitExit(15000, &status)) << p.Text();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Reaped by quorel before it ended: not even a zombie is left.
  EXPECT_EQ(kill(spoolerPid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}
