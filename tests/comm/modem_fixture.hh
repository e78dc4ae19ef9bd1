// The headless program on a fresh set-up with COM2 chosen, and COM2 played by a scripted
// modem; serial locks go to the scratch directory.
#pragma once

#include <gtest/gtest.h>

#include "app/setup.hh"
#include "comm/scripted_modem.hh"
#include "screen/helpers.hh"
#include "support/headless_app.hh"

namespace comm_test {

class ModemFixture : public ::testing::Test {
 protected:
  testing_support::HeadlessApp h;
  quorel::App& app = h.app;
  EnvVar lockDir{"QUOREL_LOCK_DIR", h.dir.path()};
  ScriptedModem modem{h.kit.vhost()};
  EnvVar com2{"QUOREL_COM2", modem.path()};

  void SetUp() override {
    h.kit.vhost().realMsPerIdle = 2;
    quorel::SetColourScheme(app);
    quorel::SetDefaults(app.setup);
    app.setup.portNumber = 2;
  }
};

}  // namespace comm_test
