// A set-up file whose every field holds a value no screen could have made: each settings
// screen shows it without reading outside a table, every key still works, and the screen
// can be left.
#include <gtest/gtest.h>

#include <string>

#include "comm/modem_menu.hh"
#include "comm/port_menu.hh"
#include "options/global_options.hh"
#include "options/password.hh"
#include "support/env_var.hh"
#include "support/menu_script.hh"

using namespace quorel;
using testing_support::EnvVar;
using testing_support::MenuScript;

namespace {

std::string Times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

TEST(BadSetup, EveryScreenStaysUsable) {
  struct Screen {
    const char* name;
    void (*run)(App&);
    std::string keys;
  };
  const Screen screens[] = {
      {"serial port", PortSettingsMenu, "{E} {D}" + Times("+- {D}", 8) + "{X}"},
      {"modem setup", ModemSetupMenu, Times("+- R{D}", 11) + "{X}"},
      {"global options", GlobalOptionsMenu, Times("+- {D}", 5) + "{U}{U}{E}{E}{X}"},
      {"password", PasswordMenu, "Pplimto{E}NT{X}"},
  };
  for (uint8_t fill : {uint8_t(0x7F), uint8_t(0x80), uint8_t(0xFF)}) {
    for (const Screen& screen : screens) {
      SCOPED_TRACE(testing::Message() << screen.name << ", every byte " << int(fill));
      MenuScript s;
      EnvVar lockDir("QUOREL_LOCK_DIR", s.h.dir.path());
      std::string image(static_cast<size_t>(kSetupRecordSize), static_cast<char>(fill));
      s.app.setup = DecodeSetup(reinterpret_cast<const uint8_t*>(image.data()));
      s.Keys(screen.keys);
      screen.run(s.app);
      EXPECT_TRUE(s.Wrote() || s.Untouched());
    }
  }
}

// Values outside their tables show as "?" in their place, never as something read beside it.
TEST(BadSetup, ValuesOutsideTheirTablesShowAsQuestionMarks) {
  MenuScript s;
  s.app.setup.portNumber = 9;
  s.app.setup.baudIndex = -1;
  s.Keys("{X}");
  PortSettingsMenu(s.app);
  EXPECT_EQ(s.SeenText(21, 10, 1, 0), "?");
  EXPECT_EQ(s.SeenText(21, 11, 5, 0), "?    ");
  EXPECT_TRUE(s.Untouched());

  MenuScript m;
  m.app.setup.ringsToAnswer = 1000;
  m.app.setup.speakerMode = 7;
  m.Keys("{X}");
  ModemSetupMenu(m.app);
  EXPECT_EQ(m.SeenText(25, 11, 3, 0), "???");
  EXPECT_EQ(m.SeenText(25, 18, 17, 0).substr(0, 1), "?");
}
