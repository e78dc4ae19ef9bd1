/*
 * Drives the modem set-up menu with scripted keys on a fresh rig per case, then reads the results
 * back from the set-up record, the recorded screen, the set-up file and the bytes the scripted
 * modem heard. ModemRig points COM2 and the lock directory at test-owned places through
 * environment variables, so opening the port reaches the pty modem. Items are addressed by their
 * menu number: item 1 is the auto set-up flag, and items 2 to 11 go through kFields. Item N's
 * value is drawn on row N + 9 from column 25. Every key script ends with {X}, which leaves the
 * menu.
 */
#include <gtest/gtest.h>

#include <string>

#include "comm/modem_menu.hh"
#include "comm/scripted_modem.hh"
#include "core/main_menu.hh"
#include "support/menu_script.hh"

using namespace quorel;
using comm_test::EnvVar;
using comm_test::ScriptedModem;
using testing_support::Downs;
using testing_support::MenuScript;

namespace {

// The menu on a fresh set-up with COM2 played by the test, answering every command with OK.
struct ModemRig {
  ModemRig() {
    s.h.kit.vhost().realMsPerIdle = 2;
    s.app.setup.portNumber = 2;
    // Any command line that has no entry in answers gets "0\r" back.
    modem.otherwise = "0\r";
  }
  MenuScript s;
  // Member order matters: lockDir reads s's scratch directory and com2 reads the modem's pty path,
  // so each is declared after what it reads.
  EnvVar lockDir{"QUOREL_LOCK_DIR", s.h.dir.path()};
  ScriptedModem modem{s.h.kit.vhost()};
  EnvVar com2{"QUOREL_COM2", modem.path()};
};

// Item N (2 to 11) maps to kFields[N - 2]; item 1, autoModemSetup, is not here because it is a
// uint8_t rather than an int16_t.
int16_t CommSetup::* const kFields[10] = {
    &CommSetup::ringsToAnswer, &CommSetup::dialMethod,       &CommSetup::commaPause,        &CommSetup::dialToneWait,
    &CommSetup::carrierWait,   &CommSetup::carrierRecognize, &CommSetup::carrierLossHangup, &CommSetup::speakerMode,
    &CommSetup::modulation1200, &CommSetup::lineType,
};

}  // namespace

TEST(ModemMenu, ValueStepsAndDefaults) {
  struct Case {
    int item;
    int16_t start;
    char key;
    int16_t want;
    const char* shown;
  };
  // Each case gives the item, the starting value, the key, the expected value and the text drawn.
  // For example, in {6, 99, 'R', 30, "030"} item 6 is kFields[4], carrierWait, and R resets it to
  // 30, drawn in three digits. The rows after the inner comment start outside the item's range,
  // and every key still lands inside it.
  const Case cases[] = {
      {1, 0, ' ', 1, "ON "}, {1, 1, ' ', 0, "OFF"}, {1, 1, '+', 1, "ON "}, {1, 1, '-', 0, "OFF"}, {1, 1, 'r', 0, "OFF"},
      {2, 255, ' ', 0, "000"}, {2, 255, '+', 255, "255"}, {2, 0, '-', 0, "000"}, {2, 9, 'R', 0, "000"},
      {3, 1, ' ', 0, "TONE "}, {3, 0, '+', 1, "PULSE"}, {3, 1, 'R', 0, "TONE "},
      {4, 254, '+', 255, "255"}, {4, 9, 'R', 2, "002"}, {5, 0, '-', 0, "000"}, {5, 9, 'R', 2, "002"},
      {6, 99, 'R', 30, "030"}, {6, 255, ' ', 0, "000"}, {7, 0, 'R', 6, "006"}, {8, 0, 'R', 14, "014"},
      {9, 6, ' ', 0, "Always OFF       "}, {9, 6, '+', 6, "Always ON   - HI "}, {9, 0, '-', 0, "Always OFF       "},
      {9, 5, 'R', 2, "ON until CD - MED"},
      {10, 1, ' ', 0, "BELL  212a"}, {10, 0, '+', 1, "CCITT V.22"}, {11, 0, ' ', 1, "LEASED "}, {11, 1, '-', 0, "DIAL-UP"},
      // Out of range as loaded.
      {2, -5, '-', 0, "000"}, {2, 999, ' ', 0, "000"}, {2, 999, '+', 255, "255"}, {9, 40, '+', 6, "Always ON   - HI "},
      {9, -3, ' ', 0, "Always OFF       "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " from " << c.start << " key '" << c.key << "'");
    ModemRig r;
    if (c.item == 1) r.s.app.setup.autoModemSetup = uint8_t(c.start);
    else r.s.app.setup.*kFields[c.item - 2] = c.start;
    // Downs(item - 1) moves the bar from item 1 to the item under test.
    r.s.Keys(Downs(c.item - 1) + c.key + "{X}");
    ModemSetupMenu(r.s.app);
    int16_t now = c.item == 1 ? r.s.app.setup.autoModemSetup : r.s.app.setup.*kFields[c.item - 2];
    EXPECT_EQ(now, c.want);
    // The value is read from row item + 9, column 25, as wide as the expected text.
    EXPECT_EQ(r.s.SeenText(25, c.item + 9, int(std::string(c.shown).size())), c.shown);
    EXPECT_EQ(r.s.SeenAttr(25, c.item + 9), kit::Attr(0, 7)) << "drawn highlighted";
  }
}

// Which ways out write QUOREL.DAT (read back from the file) and send the set-up string.
TEST(ModemMenu, WhatLeavingWritesAndSends) {
  struct Case {
    const char* what;
    const char* keys;
    bool writes, sends;
  };
  // Each case gives a label, the keys, whether QUOREL.DAT is written and whether the set-up string
  // is sent. A dial method change alone writes nothing, and neither do toggles that cancel out. A
  // step on items 2 onward writes and sends even when the value stays the same.
  const Case cases[] = {
      {"no key", "{X}", false, false},
      {"moving only, leave line", "{D}{U}{U}{E}", false, false},
      {"dial method alone", "{D}{D} {X}", false, false},
      {"auto set-up toggled", " {X}", true, false},
      {"auto set-up toggled twice", "  {X}", false, false},
      {"auto set-up \"+\" when on already", "+x", false, false},
      {"S0 up", "{D}+{X}", true, true},
      {"S0 \"-\" at 0: unchanged but touched", "{D}-{X}", true, true},
      {"R on item 6", "{D}{D}{D}{D}{D}R{X}", true, true},
      {"Space on the leave line", "{U} {X}", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModemRig r;
    // Starting at 99 makes the R case a real change, to 30.
    r.s.app.setup.carrierWait = 99;
    // Only the "+x" case starts with auto set-up on, so its "+" changes nothing.
    r.s.app.setup.autoModemSetup = c.keys[0] == '+' ? 1 : 0;
    // Starting dirty lets a write show up as the flag being cleared.
    r.s.app.setupDirty = true;
    r.s.Keys(c.keys);
    ModemSetupMenu(r.s.app);
    EXPECT_EQ(r.s.Wrote(), c.writes);
    EXPECT_EQ(r.s.Untouched(), !c.writes);
    EXPECT_EQ(r.s.app.setupDirty, !c.writes);
    // The set-up string is recognised by "ATS0=" in what the modem heard, and modemSetupDone must
    // agree with it.
    EXPECT_EQ(r.modem.heard.find("ATS0=") != std::string::npos, c.sends) << r.modem.heard;
    EXPECT_EQ(r.s.app.modem.modemSetupDone, c.sends);
  }
}

// A new dial method alone is not written on leaving, but the quit's save keeps it.
TEST(ModemMenu, DialMethodAloneIsKeptForTheNextSave) {
  ModemRig r;
  // Starting clean shows that the dial method change alone raises the flag while the file stays as
  // it was.
  r.s.app.setupDirty = false;
  r.s.Keys("{D}{D} {X}");
  ModemSetupMenu(r.s.app);
  EXPECT_TRUE(r.s.Untouched());
  EXPECT_TRUE(r.s.app.setupDirty);
}

TEST(ModemMenu, ResetOfCarrierWaitReachesTheModem) {
  ModemRig r;
  r.s.app.setup.carrierWait = 99;
  r.s.Keys("{D}{D}{D}{D}{D}R{X}");
  ModemSetupMenu(r.s.app);
  EXPECT_EQ(r.s.app.setup.carrierWait, 30);
  // S7 carries the reset carrierWait of 30, with S9=6 right after it in the same command.
  EXPECT_NE(r.modem.heard.find("S7=30S9=6"), std::string::npos) << r.modem.heard;
  EXPECT_TRUE(r.s.app.modem.portReady);
}

// Rings to answer set in the menu shows as auto-answer on the main menu's status line at once.
TEST(ModemMenu, AutoAnswerShowsOnTheMainMenu) {
  ModemRig r;
  // M opens the modem menu. Down and three "+" raise rings to answer from 0 to 3, {X} leaves, and
  // Q then Y quit the main menu.
  r.s.Keys("M{D}+++{X}QY");
  RunMainMenu(r.s.app);
  EXPECT_EQ(r.s.app.setup.ringsToAnswer, 3);
  // Two recorded texts of the field at column 63 of row 25 are checked: one reads DISABLED and a
  // later one ENABLED.
  EXPECT_EQ(r.s.SeenText(63, 25, 10, 0), " DISABLED ");
  EXPECT_EQ(r.s.SeenText(63, 25, 10, 6), " ENABLED  ");
}

TEST(ModemMenu, HelpLinesFit) {
  // Each of items 1 to 12 has at most 15 help lines of at most 32 characters.
  for (int item = 1; item <= 12; ++item) {
    EXPECT_LE(ModemMenuHelp(item).size(), 15u);
    for (const char* line : ModemMenuHelp(item)) EXPECT_LE(std::string(line).size(), 32u) << line;
  }
}
