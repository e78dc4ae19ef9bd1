#include <gtest/gtest.h>

#include <string>

#include "options/global_options.hh"
#include "support/menu_script.hh"

using namespace quorel;
using testing_support::Downs;
using testing_support::MenuScript;

namespace {

// Line 1..5's value as the menu keeps it (line 3: the minutes, stored on leaving).
int ValueOf(const CommSetup& s, int line) {
  switch (line) {
    case 1: return s.printerPort;
    case 2: return s.autoDisconnect;
    case 3: return s.screenSaverSeconds / 60;
    case 4: return s.localAreaCode;
    default: return s.addLongDistanceOne;
  }
}

void SetValue(CommSetup& s, int line, int v) {
  switch (line) {
    case 1: s.printerPort = int16_t(v); break;
    case 2: s.autoDisconnect = uint8_t(v); break;
    case 3: s.screenSaverSeconds = v * 60; break;
    case 4: s.localAreaCode = int16_t(v); break;
    default: s.addLongDistanceOne = uint8_t(v); break;
  }
}

}  // namespace

// Every key on every line, at both ends where a line has them, and whether leaving writes.
TEST(GlobalOptions, KeysOnEachLine) {
  struct Case {
    int line, start;
    const char* key;
    int want;
    const char* shown;
    bool writes;
  };
  const Case cases[] = {
      {1, 3, "+", 3, "LPT3", true},   {1, 3, " ", 1, "LPT1", true},  {1, 3, "{E}", 1, "LPT1", true},
      {1, 1, "-", 1, "LPT1", true},   {1, 2, "+", 3, "LPT3", true},
      {2, 1, " ", 0, "NO ", true},    {2, 0, "{E}", 1, "YES", true}, {2, 0, "+", 1, "YES", true},
      {2, 1, "-", 0, "NO ", true},
      {3, 999, " ", 1, "001", true},  {3, 999, "+", 999, "999", true}, {3, 0, "-", 0, "000", true},
      {3, 5, "{E}", 5, "005", false}, {3, 5, "+", 6, "006", true},
      {4, 7, " ", 7, "007", true},    {4, 7, "+", 7, "007", true},   {4, 7, "-", 7, "007", true},
      {5, 0, " ", 1, "YES", true},    {5, 1, "+", 1, "YES", true},   {5, 1, "-", 0, "NO ", true},
      {5, 0, "{E}", 0, "NO ", false},
      {1, 2, "q", 2, "LPT2", false},  // any other key
      // Out of range as loaded: shown as such, every step lands inside the range.
      {1, 9, "+", 3, "LPT3", true},   {1, -2, " ", 1, "LPT1", true}, {2, 7, " ", 0, "NO ", true},
      {3, 5000, "-", 999, "999", true}, {3, -4, "+", 0, "000", true}, {4, 1500, " ", 1500, "???", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "line " << c.line << " from " << c.start << " key " << c.key);
    MenuScript s;
    SetValue(s.app.setup, c.line, c.start);
    s.Keys(Downs(c.line - 1) + c.key + "{X}");
    GlobalOptionsMenu(s.app);
    EXPECT_EQ(ValueOf(s.app.setup, c.line), c.want);
    EXPECT_EQ(s.SeenText(24, c.line + 9, int(std::string(c.shown).size())), c.shown);
    EXPECT_EQ(s.Wrote(), c.writes);
    EXPECT_EQ(s.Untouched(), !c.writes);
  }
}

// Screen-saver seconds: whole minutes on screen, minutes × 60 stored on every way out.
TEST(GlobalOptions, SaverMinutes) {
  struct Case {
    int32_t seconds;
    const char* keys;
    const char* shown;
    int32_t stored;
    bool writes;
  };
  const Case cases[] = {
      {300, "{X}", "005", 300, false},
      {90, "{X}", "001", 60, false},       // the remainder goes even without a change
      {90, "{D}{D}+{X}", "002", 120, true},
      {59, "{U}{E}", "000", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MenuScript s;
    s.app.setup.screenSaverSeconds = c.seconds;
    s.Keys(c.keys);
    GlobalOptionsMenu(s.app);
    EXPECT_EQ(s.SeenText(24, 12, 3), c.shown);
    EXPECT_EQ(s.app.setup.screenSaverSeconds, c.stored);
    EXPECT_EQ(s.Wrote(), c.writes);
    EXPECT_EQ(s.Untouched(), !c.writes);
  }
}

TEST(GlobalOptions, AreaCodeWindow) {
  struct Case {
    int16_t start;
    const char* typed;  // after Enter on line 4
    int16_t want;
    const char* shown;
    bool writes;
  };
  const Case cases[] = {
      {0, "7{E}", 7, "007", true},
      {212, "7{X}", 212, "212", false},     // Esc keeps the old value
      {212, "{E}", 212, "212", false},      // the same value again
      {212, "\x19{E}", 212, "212", false},  // emptied: no change
      {212, "9:{E}", 0, "000", true},       // not a whole number
      {212, "abc415{E}", 415, "415", true}, // letters are refused by the field
      {-40, "{E}", -40, "???", false},      // out of range in the file: the field starts empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    MenuScript s;
    s.app.setup.localAreaCode = c.start;
    s.Keys(std::string("{D}{D}{D}{E}") + c.typed + "{X}");
    GlobalOptionsMenu(s.app);
    EXPECT_EQ(s.app.setup.localAreaCode, c.want);
    EXPECT_EQ(s.SeenText(24, 13, 3), c.shown);
    EXPECT_EQ(s.Wrote(), c.writes);
    EXPECT_EQ(s.SeenText(3, 17, 36, 4), "Type in Area Code and press [Enter] ");
  }
}

// A change made before an unchanged visit of the area-code window is still written.
TEST(GlobalOptions, PrinterChangeSurvivesAnUnchangedAreaCode) {
  MenuScript s;
  s.Keys(" {D}{D}{D}{E}{E}{X}");
  GlobalOptionsMenu(s.app);
  EXPECT_EQ(s.app.setup.printerPort, 2);
  EXPECT_TRUE(s.Wrote());
}

TEST(GlobalOptions, LeavingAndHelp) {
  struct Case {
    const char* keys;
    bool writes;
  };
  const Case cases[] = {{"x", false}, {"{U}{E}", false}, {"{U} ", true}, {"{U}+{X}", true}, {"{D}{D}{D}{D}{D}{E}", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MenuScript s;
    s.Keys(c.keys);
    GlobalOptionsMenu(s.app);
    EXPECT_EQ(s.Wrote(), c.writes);
  }
  MenuScript s;
  s.Keys("{D}{D}{U}{X}");
  GlobalOptionsMenu(s.app);
  EXPECT_EQ(s.SeenText(42, 10, 38, 2), "\"Screen Saver\" can extend the useful  ");
  EXPECT_EQ(s.SeenText(2, 21, 37, 2), "        or \"-\" to decrease the value.");
  EXPECT_EQ(s.SeenAttr(3, 12, 2), kit::Attr(0, 15));
  EXPECT_EQ(s.SeenAttr(24, 12, 2), kit::Attr(0, 7));
  // Back on line 2: line 3's cells are as the image had them.
  EXPECT_EQ(s.SeenAttr(3, 12, 3), 0x17);
  EXPECT_EQ(s.SeenText(2, 21, 37, 3), std::string(37, ' '));
  EXPECT_EQ(s.SeenText(42, 19, 38, 3), "            YES                       ");
}
