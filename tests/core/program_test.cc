#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/program.hh"
#include "screen/clock.hh"
#include "support/env_var.hh"
#include "support/headless_app.hh"

using namespace quorel;
using testing_support::EnvVar;
using testing_support::HeadlessApp;
using kit::Plain;

namespace {

// Records when the title screen gave way to the main menu (image 1 drawn).
struct TitleWatch {
  int64_t menuAt = -1;
  void Attach(HeadlessApp& h) {
    h.kit.vhost().onIdle = [this, &h] {
      if (menuAt < 0 && h.Row(16).find("PHONEBOOK : Add, Modify") != std::string::npos) menuAt = h.kit.vhost().Millis();
    };
  }
};

}  // namespace

TEST(Program, TitleForSixSecondsEvenAcrossMidnight) {
  for (kit::ClockTime start : {kit::ClockTime{1990, 7, 3, 10, 0, 0, 0}, kit::ClockTime{1990, 12, 31, 23, 59, 57, 0}}) {
    HeadlessApp h(start);
    h.dir.CopyData("QUOREL.INF");
    h.dir.CopyData("QUOREL.HLP");
    TitleWatch w;
    w.Attach(h);
    h.kit.Keys({Plain('Q')}, 12000);
    h.kit.Keys({Plain('Y')}, 12500);
    RunQuorel(h.app, {});
    // The title slides in for 50 ticks (2.75 s), then stays 6 seconds.
    EXPECT_GE(w.menuAt, 8200);
    EXPECT_LT(w.menuAt, 9300);
    EXPECT_EQ(h.app.versionText, "1.4    ");
  }
}

TEST(Program, KeyDuringTitleEndsItAndIsDiscarded) {
  HeadlessApp h;
  h.dir.CopyData("QUOREL.INF");
  h.dir.CopyData("QUOREL.HLP");
  TitleWatch w;
  w.Attach(h);
  CommSetup defaults;
  SetDefaults(defaults);
  auto rec = EncodeSetup(defaults);
  h.dir.Write("QUOREL.DAT", std::string(rec.begin(), rec.end()));  // no set-up message to eat the key
  h.dir.Write("QUOREL.PHN", "");                                    // nor a phonebook message
  h.kit.Type("H", 2500);                                            // would open help in the menu
  h.kit.Keys({Plain('Q')}, 5000);
  h.kit.Keys({Plain('Y')}, 5500);
  bool help = false;
  auto watch = h.kit.vhost().onIdle;
  h.kit.vhost().onIdle = [&] {
    watch();
    help |= h.Row(8).find("HELP") != std::string::npos;
  };
  RunQuorel(h.app, {});
  EXPECT_GE(w.menuAt, 2500);
  EXPECT_LT(w.menuAt, 3000);
  EXPECT_FALSE(help);
}

TEST(Program, ShutDownGivesBackTheScreenAndSavesDirtySetup) {
  HeadlessApp h;
  h.dir.CopyData("QUOREL.INF");
  h.kit.screen().WriteScreen(1, 1, "user@host:~$ quorel", 0x07, kit::WriteMode::kBoth);
  h.kit.screen().SetCursorAbsolute(20, 1);
  auto before = h.kit.screen().SaveAll();
  h.kit.Keys({Plain('Q')}, 12000);
  h.kit.Keys({Plain('Y')}, 12500);
  bool helpMissing = false;
  h.kit.vhost().onIdle = [&] { helpMissing |= h.Row(25).find("ERROR: Cannot Load Help Messages.") != std::string::npos; };
  RunQuorel(h.app, {"/k"});
  EXPECT_TRUE(helpMissing);
  EXPECT_EQ(h.kit.screen().SaveAll(), before);
  EXPECT_EQ(h.kit.screen().CursorCol(), 20);
  EXPECT_EQ(h.kit.screen().CursorRow(), 1);
  EXPECT_TRUE(h.kit.screen().CursorVisible());
  EXPECT_EQ(h.kit.keyboard().RepeatRate(), 30);
  EXPECT_EQ(h.kit.keyboard().RepeatDelay(), 250);
  EXPECT_TRUE(h.dir.Exists("QUOREL.DAT"));
}

TEST(Program, KeyboardOptionOnlyInTheFirstArgument) {
  struct Case {
    std::vector<std::string> args;
    bool repeat;
  };
  const Case cases[] = {{{"/K"}, true}, {{"x/kz"}, true}, {{"-a", "/K"}, false}, {{}, false}};
  for (const Case& c : cases) {
    HeadlessApp h;
    h.dir.CopyData("QUOREL.INF");
    h.dir.CopyData("QUOREL.HLP");
    h.kit.Keys({Plain('Q')}, 12000);
    h.kit.Keys({Plain('Y')}, 12500);
    RunQuorel(h.app, c.args);
    EXPECT_EQ(h.kit.keyboard().RepeatRate() == 30, c.repeat);
  }
}

TEST(Program, ScreenImageFileFaultsEndWithoutTheShutDown) {
  struct Case {
    int records;  // -1: no file at all
    const char* text;
  };
  const Case cases[] = {{-1, "--> [101]<--"}, {1, "--> [103.1.01]<--"}, {10, "--> [103.10.10]<--"}};
  for (const Case& c : cases) {
    HeadlessApp h;
    if (c.records >= 0) h.dir.Write("QUOREL.INF", std::string(size_t(4000 * c.records), ' '));
    EnvVar home("QUOREL_HOME", h.dir.path());  // no other copy is found
    RunQuorel(h.app, {});
    EXPECT_NE(h.kit.Farewell().find(c.text), std::string::npos) << h.kit.Farewell();
    EXPECT_NE(h.kit.Farewell().find("[ PROGRAM HALTED ! ]"), std::string::npos);
    // No shut-down: the error stays on the screen (no DOS screen slid back over it).
    std::string screen;
    for (int row = 1; row <= 25; ++row) screen += h.Row(row);
    EXPECT_NE(screen.find("[ FATAL ERROR ENCOUNTERED ]"), std::string::npos) << screen;
  }
}

// A request to end (a termination signal on the real terminal) while the program waits.
TEST(Program, EndRequestUnwindsIntoTheShutDownWhichIsBounded) {
  struct Case {
    const char* where;   // the text on row 25 at which the request comes
    bool quit;           // the user quits from terminal mode first
    int64_t leastMs, mostMs;  // virtual time from the request to the end
  };
  const Case cases[] = {
      {"Serial Communication", false, 0, 200},  // the main menu: nothing to hang up
      // Terminal mode on a device that never answers: the hang-up is cut at the time limit.
      {"[Alt-X]", false, kit::Host::kShutDownMs, kit::Host::kShutDownMs + 200},
      // During the hang-up of a quit: it goes on, within the same limit.
      {"Disconnecting Modem", true, kit::Host::kShutDownMs, kit::Host::kShutDownMs + 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    HeadlessApp h;
    h.dir.CopyData("QUOREL.INF");
    int master = -1, slave = -1;
    char device[128];
    ASSERT_EQ(openpty(&master, &slave, device, nullptr, nullptr), 0);
    EnvVar com1("QUOREL_COM1", device);
    EnvVar locks("QUOREL_LOCK_DIR", h.dir.path());
    CommSetup s;
    SetDefaults(s);
    s.autoModemSetup = 0;
    s.autoDisconnect = 1;
    auto rec = EncodeSetup(s);
    h.dir.Write("QUOREL.DAT", std::string(rec.begin(), rec.end()));
    h.dir.Write("QUOREL.PHN", "");  // no phonebook message to eat the keys
    h.kit.Keys({Plain(' ')}, 3000);
    h.kit.Keys({Plain('T')}, 3500);
    if (c.quit) h.kit.Keys({kit::AltLetter('X'), Plain('Q'), Plain('Y')}, 4000);
    int64_t requestAt = -1;
    bool hangingUp = false;
    h.kit.vhost().onIdle = [&] {
      hangingUp |= h.Row(25).find("Disconnecting Modem") != std::string::npos;
      if (requestAt >= 0 || h.Row(25).find(c.where) == std::string::npos) return;
      // A change made in this visit, not saved yet.
      h.app.setup.logFileName.Assign("ENDED.LOG");
      h.app.setupDirty = true;
      requestAt = h.kit.vhost().Millis();
      h.kit.vhost().endRequests = 1;
    };
    RunQuorel(h.app, {});
    ASSERT_GE(requestAt, 0);
    int64_t took = h.kit.vhost().Millis() - requestAt;
    EXPECT_GE(took, c.leastMs);
    EXPECT_LE(took, c.mostMs);
    EXPECT_EQ(hangingUp, c.leastMs > 0);
    std::string saved = h.dir.Read("QUOREL.DAT");
    ASSERT_EQ(saved.size(), size_t(kSetupRecordSize));
    EXPECT_EQ(DecodeSetup(reinterpret_cast<const uint8_t*>(saved.data())).logFileName.Text(), "ENDED.LOG");
    close(master);
    close(slave);
  }
}
