// DISCONNECT from the main menu and the hang-up at quit, in the whole program on the
// headless kit with a modem played on a pty: one that answers, one that says nothing. The
// clock is virtual, so the silent modem's long waits take no real time.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "comm/scripted_modem.hh"
#include "core/program.hh"
#include "support/headless_app.hh"

namespace {

using namespace quorel;
using comm_test::AddIdleHook;
using comm_test::EnvVar;
using comm_test::RowWatch;
using comm_test::ScriptedModem;
using kit::Plain;

TEST(DisconnectInTheProgram, MenuEntryAndQuitWithAnAnsweringAndASilentModem) {
  struct Case {
    bool silent;
    const char* shown;
    const char* heard;  // the menu's hang-up, then the one at quit
  };
  const Case cases[] = {
      {false, "        < Modem Disconnected >         ", "+++ATH\r+++ATH\r"},
      {true, "       < Modem Does NOT Respond >      ", "+++ATH\rATH\r+++ATH\rATH\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    testing_support::HeadlessApp h;
    h.dir.CopyData("QUOREL.INF");
    h.dir.CopyData("QUOREL.HLP");
    CommSetup s;
    SetDefaults(s);
    auto rec = EncodeSetup(s);
    h.dir.Write("QUOREL.DAT", std::string(rec.begin(), rec.end()));
    EnvVar lockDir("QUOREL_LOCK_DIR", h.dir.path());
    ScriptedModem modem(h.kit.vhost());
    modem.otherwise = "0\r";
    modem.silent = c.silent;
    EnvVar com1("QUOREL_COM1", modem.path());
    h.kit.vhost().realMsPerIdle = c.silent ? 0 : 2;  // a silent line has nothing real to wait for

    // D at the menu; Q once the outcome has been shown and has gone; Y at the question.
    int step = 0;
    int64_t pressedD = 0, shownAt = 0, pressedY = 0;
    auto& vh = h.kit.vhost();
    RowWatch status(h.kit, 25);
    auto shows = [&h](const char* text) {
      for (int r = 1; r <= 25; ++r)
        if (h.Row(r).find(text) != std::string::npos) return true;
      return false;
    };
    auto script = AddIdleHook(vh, [&] {
      bool onRow13 = h.Row(13).find(c.shown) != std::string::npos;
      if (step == 0 && shows("PHONEBOOK : Add")) {
        h.kit.Keys({Plain('D')});
        pressedD = vh.Millis();
        step = 1;
      } else if (step == 1 && onRow13) {
        shownAt = vh.Millis();
        step = 2;
      } else if (step == 2 && !onRow13) {
        h.kit.Keys({Plain('Q')});
        step = 3;
      } else if (step == 3 && shows("OK  to Quit")) {
        h.kit.Keys({Plain('Y')});
        pressedY = vh.Millis();
        step = 4;
      }
    });
    RunQuorel(h.app, {});
    ASSERT_EQ(step, 4) << "the script ran to its end";
    EXPECT_EQ(modem.heard, c.heard);
    EXPECT_TRUE(status.Saw(" Disconnecting Modem. Please Standby ! ")) << "the hang-up at quit, on the status row";
    std::printf("%s modem: DISCONNECT %.1f s, quit %.1f s (virtual time)\n", c.silent ? "silent" : "answering",
                double(shownAt - pressedD) / 1000, double(vh.Millis() - pressedY) / 1000);
  }
}

}  // namespace
