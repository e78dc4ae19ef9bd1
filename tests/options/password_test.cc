/*
 * Drives the password screen with scripted keys and checks the outcome. Each case sets the stored
 * master password, runs PasswordMenu once, then compares the stored password, serialEnabled,
 * whether the set-up was written and the messages seen. Further tests cover the limit on wrong
 * tries, which ends the program by throwing ProgramEnd, and the bar and help line as Left and
 * Right move it.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/host/program_end.hh"
#include "options/password.hh"
#include "support/menu_script.hh"

using namespace quorel;
using testing_support::MenuScript;

namespace {

// These are the texts searched for on screen, spaced exactly as the menu shows them.
constexpr const char* kInvalid = "* * *   INVALID PASSWORD !  * * *";
constexpr const char* kDenied = "ACCESS DENIED: Enter Master Password First.";

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

// storedAfter and serialAfter are read after the menu returns, and writes must match both Wrote
// and the opposite of Untouched.
TEST(Password, EntriesAndTheirOutcomes) {
  struct Case {
    const char* what;
    const char* stored;
    std::string keys;
    const char* storedAfter;
    uint8_t serialAfter;
    bool writes;
    const char* message;  // shown at some point ("" none looked for)
  };
  // A new password is upper-cased and cut to eight, so abcdefghij typed twice is stored as
  // ABCDEFGH. An entry is compared on its first eight characters upper-cased, so a stored
  // lower-case password never matches.
  const Case cases[] = {
      {"the default typed in lower case", "PLIMTO", "Pplimto{E}TX", "PLIMTO", 0, true, "Password OK.   Menu functions enabled !"},
      {"ten characters give the first eight", "PLIMTO", "Pplimto{E}Nabcdefghij{E}abcdefghij{E}X", "ABCDEFGH", 1, true, ""},
      {"any entry with the same first eight", "ABCDEFGH", "Pabcdefghxyz{E}TX", "ABCDEFGH", 0, true, ""},
      {"sixteen keys end the entry by themselves", "ABCDEFGH", "Pabcdefghabcdefgh" "TX", "ABCDEFGH", 0, true, ""},
      {"Backspace ends the entry and counts", "PLIMTO", "Pabc{B}X", "PLIMTO", 1, false, kInvalid},
      {"a correct password, then Esc locks again", "PLIMTO", "Pplimto{E}P{X}NTX", "PLIMTO", 1, false, kDenied},
      {"locked entries before any password", "PLIMTO", "NT{X}", "PLIMTO", 1, false, kDenied},
      {"cancelled at the first entry, still written", "PLIMTO", "Pplimto{E}N{X}X", "PLIMTO", 1, true,
       "Password Change CANCELLED by user !"},
      {"empty first entry", "PLIMTO", "Pplimto{E}N{E}X", "PLIMTO", 1, true, "Password Change CANCELLED by user !"},
      {"Esc at the second entry", "PLIMTO", "Pplimto{E}Nabc{E}{X}X", "PLIMTO", 1, true,
       "Password Change CANCELLED by user request !"},
      {"second entry empty", "PLIMTO", "Pplimto{E}Nabc{E}{E}X", "PLIMTO", 1, true,
       "ERROR: Password Verify Failed. Change CANCELLED !"},
      {"the two differ", "PLIMTO", "Pplimto{E}Nabc{E}abd{E}X", "PLIMTO", 1, true,
       "ERROR: Password Verify Failed. Change CANCELLED !"},
      {"a lower-case stored password never matches", "plimto", "Pplimto{E}TX", "plimto", 1, false, kInvalid},
      {"Enter runs the highlighted entry", "PLIMTO", "{E}plimto{E}{R}{R}{E}{R}{R}{E}", "PLIMTO", 0, true, ""},
      {"toggled twice still writes", "PLIMTO", "Pplimto{E}TT{X}", "PLIMTO", 1, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuScript s;
    s.app.setup.masterPassword.Assign(c.stored);
    s.Keys(c.keys);
    PasswordMenu(s.app);
    EXPECT_EQ(s.app.setup.masterPassword.Text(), c.storedAfter);
    EXPECT_EQ(s.app.setup.serialEnabled, c.serialAfter);
    EXPECT_EQ(s.Wrote(), c.writes);
    EXPECT_EQ(s.Untouched(), !c.writes);
    if (*c.message) {
      EXPECT_GT(s.Saw(c.message), 0) << c.message;
    }
  }
}

// Five wrong tries per visit are allowed; the sixth in a row ends the program at once.
TEST(Password, SixthWrongTryEndsTheProgram) {
  MenuScript s;
  const std::string fiveWrong = Repeat("Pwrong{E}", 5);
  // Two visits of five, empty tries and Esc not counted, then a third visit of six.
  s.Keys(fiveWrong + "X" + fiveWrong + Repeat("P{E}P{X}", 3) + "X" + fiveWrong + "Pwrong{E}");
  PasswordMenu(s.app);
  PasswordMenu(s.app);
  // The set-up is marked changed before the last visit, to show that even pending changes are not
  // saved when the program is abandoned.
  s.app.setupDirty = true;
  // The third visit must throw; reaching FAIL means the menu returned instead.
  try {
    PasswordMenu(s.app);
    FAIL() << "the sixth wrong password did not end the program";
  } catch (const kit::ProgramEnd& end) {
    EXPECT_EQ(end.cause, kit::ProgramEnd::Cause::kAbandoned);
  }
  EXPECT_GT(s.Saw("ACCESS DENIED:  Abandoning Program !"), 0);
  // All 25 rows of 80 columns are blank once the program ends.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.h.Row(row), std::string(80, ' ')) << "row " << row;
  EXPECT_TRUE(s.Untouched()) << "nothing is saved on the way out";
}

// The bar moves with Left and Right (wrapping) and the help line follows it.
TEST(Password, BarAndHelpLine) {
  // Left from the first entry wraps to the last, the three Rights then come round again, and X
  // leaves. Attribute 0 on 15 marks the bar, and 0x17 marks an entry off it.
  MenuScript s;
  s.Keys("{L}{R}{R}{R}X");
  PasswordMenu(s.app);
  EXPECT_EQ(s.SeenAttr(63, 11, 1), kit::Attr(0, 15));
  EXPECT_EQ(s.SeenAttr(68, 11, 1), kit::Attr(0, 15));
  EXPECT_EQ(s.SeenAttr(69, 11, 1), 0x17);
  EXPECT_EQ(s.SeenText(12, 15, 45, 1), "      EXIT     : Exit and Return to Main Menu");
  EXPECT_EQ(s.SeenAttr(25, 11, 3), kit::Attr(0, 15));
  EXPECT_EQ(s.SeenAttr(63, 11, 3), 0x17);
  // A shorter help line leaves the end of a longer one.
  EXPECT_EQ(s.SeenText(12, 15, 45, 3), "  NEW-PASSWORD : Enter New Passwordordin Menu");
  EXPECT_EQ(s.SeenText(24, 25, 10, 3), " ENABLED  ");
}
