// The capture log dialog, the log contents and the printer echo.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kit/printer/printer.hh"
#include "screen/helpers.hh"
#include "support/headless_app.hh"
#include "terminal/capture.hh"
#include "terminal/screen_writer.hh"

using namespace quorel;
using testing_support::HeadlessApp;

namespace {

class CaptureTest : public ::testing::Test {
 protected:
  HeadlessApp h;
  App& app = h.app;
  std::vector<std::string> seen;  // every screen row at every idle step

  void SetUp() override {
    SetColourScheme(app);
    SetDefaults(app.setup);
    SelectTerminalArea(app);
    h.kit.vhost().onIdle = [this] {
      for (int r = 1; r <= 25; ++r) seen.push_back(h.Row(r));
    };
  }
  void TearDown() override {
    for (const char* v : {"QUOREL_LPT1", "QUOREL_LPT2"}) unsetenv(v);
  }
  bool Seen(const std::string& text) const {
    for (const std::string& row : seen)
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
  void Log(const std::string& bytes) {
    for (unsigned char c : bytes) CaptureChar(app, c);
    FlushCapture(app);
  }
};

struct LogCase {
  const char* name;
  std::string existing;        // MODEM.LOG before, "" for none
  std::string keys;            // typed at the dialog
  std::vector<std::string> later;  // typed half a second apart, once the dialog waits for them
  bool open;                   // the log is open afterwards
  std::string file, contents;  // a file and what it holds after "new" was logged and the log closed
  std::string message;         // shown on the way ("" for none)
  bool dirty = false;
};

const std::vector<LogCase> kLogCases = {
    {"append", "old", "\r", {"A"}, true, "MODEM.LOG", "oldnew", " WARNING !  File Exists ."},
    {"overwrite", "old", "\r", {"o"}, true, "MODEM.LOG", "new", "[O]verwrite"},
    {"new file asks again", "old", "\r", {"N", "other.log\r"}, true, "OTHER.LOG", "new", "", true},
    {"exit leaves it closed", "old", "\r", {"X"}, false, "MODEM.LOG", "old", ""},
    {"absent file is created", "", "\r", {}, true, "MODEM.LOG", "new", "Log File Now Open !"},
    {"blanks stripped, upper-cased, stored", "", "  cap.txt\r", {}, true, "CAP.TXT", "new", "", true},
    {"wildcards refused", "", "*.log\r", {}, false, "", "", "ERROR: Invalid Filename.  No \"Wildcards\" Allowed."},
    {"bad path", "", "nodir\\x.log\r", {}, false, "", "", "ERROR : Invalid Pathname. Cannot Open File."},
    {"Esc gives up", "", "abc\x1b", {}, false, "", "", ""},
};

TEST_F(CaptureTest, OpenLogDialog) {
  for (const LogCase& c : kLogCases) {
    SCOPED_TRACE(c.name);
    unlink("MODEM.LOG");
    unlink("OTHER.LOG");
    app.setupDirty = false;
    app.setup.logFileName.Assign("MODEM.LOG");
    seen.clear();
    if (!c.existing.empty()) h.dir.Write("MODEM.LOG", c.existing);
    h.kit.Type(c.keys);
    for (size_t i = 0; i < c.later.size(); ++i) h.kit.Type(c.later[i], 500 * int64_t(i + 1));
    OpenCaptureLog(app);
    EXPECT_EQ(app.capture.logOpen, c.open);
    EXPECT_EQ(app.setupDirty, c.dirty);
    if (!c.message.empty()) {
      EXPECT_TRUE(Seen(c.message));
    }
    if (c.open) {
      EXPECT_EQ(app.setup.logFileName.Text(), c.file);
      Log("new");
      CloseCaptureLog(app);
    }
    if (!c.file.empty()) {
      EXPECT_EQ(h.dir.Read(c.file), c.contents);
    }
    // The terminal area is selected again and the dialog is gone.
    EXPECT_EQ(app.screen.TextWindow(), (kit::Rect{1, 1, 80, 24}));
    EXPECT_EQ(app.screen.WindowDepth(), 0);
  }
}

TEST_F(CaptureTest, ReadOnlyLogIsRefused) {
  h.dir.Write("MODEM.LOG", "keep");
  chmod("MODEM.LOG", 0444);
  h.kit.Type("\r");
  OpenCaptureLog(app);
  EXPECT_FALSE(app.capture.logOpen);
  EXPECT_TRUE(Seen(" ERROR: File exists & is \"Read-Only\". Cannot Open File. "));
  EXPECT_EQ(h.dir.Read("MODEM.LOG"), "keep");
}

TEST_F(CaptureTest, OpenWhileOpenAndCloseWhileClosedWarn) {
  CloseCaptureLog(app);
  EXPECT_TRUE(Seen("ERROR: Log File NOT Open !"));
  size_t tones = h.ToneCount();
  EXPECT_GT(tones, 0u);
  h.kit.Type("\r");
  OpenCaptureLog(app);
  ASSERT_TRUE(app.capture.logOpen);
  OpenCaptureLog(app);
  EXPECT_TRUE(Seen("WARNING: Cannot Open Log File.  Log File is ALREADY OPEN !"));
  CloseCaptureLog(app);
  EXPECT_TRUE(Seen("Log File CLOSED !"));
  EXPECT_FALSE(app.capture.logOpen);
}

TEST_F(CaptureTest, FailedLogWriteClosesTheLog) {
  // A full disk: every write fails.
  app.setup.logFileName.Assign("/dev/full");
  h.kit.Type("\rA");
  OpenCaptureLog(app);
  ASSERT_TRUE(app.capture.logOpen);
  Log("data");
  EXPECT_FALSE(app.capture.logOpen);
  EXPECT_TRUE(Seen(" ERROR: Cannot write to disk. Closing Log File. "));
}

TEST_F(CaptureTest, PrinterEchoEndsLinesWithCrCrLf) {
  setenv("QUOREL_LPT1", (h.dir.path() + "/lpt1.out").c_str(), 1);
  TogglePrinterEcho(app);
  EXPECT_TRUE(Seen(" Toggling Printer ON "));
  ASSERT_TRUE(app.capture.printerEcho);
  Log("AB\r\n");
  TogglePrinterEcho(app);
  EXPECT_TRUE(Seen(" Toggling Printer OFF"));
  EXPECT_EQ(h.dir.Read("lpt1.out"), "AB\r\r\n\n");
}

TEST_F(CaptureTest, PrinterPortChoosesTheDevice) {
  setenv("QUOREL_LPT2", ("|cat > " + h.dir.path() + "/spool.out").c_str(), 1);
  app.setup.printerPort = 2;
  TogglePrinterEcho(app);
  ASSERT_TRUE(app.capture.printerEcho);
  Log("via spooler");
  TogglePrinterEcho(app);  // closing waits for the spooler
  EXPECT_EQ(h.dir.Read("spool.out"), "via spooler");
}

TEST_F(CaptureTest, PrinterThatCannotOpenStaysOff) {
  setenv("QUOREL_LPT1", "/nonexistent-dir/lpt", 1);
  TogglePrinterEcho(app);
  EXPECT_FALSE(app.capture.printerEcho);
  EXPECT_TRUE(Seen(" ERROR: Cannot open printer port. "));
}

TEST_F(CaptureTest, PrinterGoingOffLineTurnsEchoOff) {
  for (const char* where : {"/dev/full", "|exec 0<&-"}) {
    SCOPED_TRACE(where);
    seen.clear();
    setenv("QUOREL_LPT1", where, 1);
    TogglePrinterEcho(app);
    ASSERT_TRUE(app.capture.printerEcho);
    // A spooler that has gone makes the next write fail (never a SIGPIPE).
    for (int i = 0; i < 5000 && app.capture.printerEcho; ++i) {
      CaptureChar(app, 'x');
      if (app.capture.printerEcho) usleep(1000);
    }
    EXPECT_FALSE(app.capture.printerEcho);
    EXPECT_TRUE(Seen(" ERROR: Printer is OFFLINE.  Toggling Printer Echo to  \"OFF\" "));
  }
}

// A spooler still running when its printer closes is not waited for long; it is reaped
// once it ends, and stopped when the printers go, never left a zombie.
TEST_F(CaptureTest, SpoolerLeftRunningIsReapedLater) {
  const std::string pidFile = h.dir.path() + "/spooler.pid";
  setenv("QUOREL_LPT1", ("|echo $$ > " + pidFile + ".new; mv " + pidFile + ".new " + pidFile +
                         "; cat > /dev/null; exec sleep 60").c_str(), 1);
  auto printers = kit::MakePrinterKit();
  auto openStuck = [&] {
    unlink(pidFile.c_str());
    std::unique_ptr<kit::Printer> p = printers->Open(1);
    EXPECT_TRUE(p && p->Write("x", 1));
    std::string pid;
    while ((pid = h.dir.Read("spooler.pid")).empty()) usleep(1000);
    EXPECT_FALSE(p->Close());  // still running
    return pid_t(std::stoi(pid));
  };
  pid_t first = openStuck();
  kill(first, SIGKILL);  // it ends while nobody is waiting for it
  siginfo_t info{};
  while (waitid(P_PID, id_t(first), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != first) usleep(1000);
  pid_t second = openStuck();
  EXPECT_EQ(kill(first, 0), -1);  // reaped by the next open
  EXPECT_EQ(kill(second, 0), 0);
  printers.reset();
  EXPECT_EQ(kill(second, 0), -1);
}

}  // namespace
