#include <gtest/gtest.h>

#include <string>

#include "comm/port_menu.hh"
#include "support/menu_script.hh"

using namespace quorel;
using testing_support::Downs;
using testing_support::MenuScript;

namespace {

int16_t CommSetup::* const kFields[9] = {
    &CommSetup::portNumber,     &CommSetup::baudIndex,    &CommSetup::wordLengthIndex,
    &CommSetup::stopBitsIndex,  &CommSetup::parityIndex,  &CommSetup::terminalEcho,
    &CommSetup::emulationIndex, &CommSetup::handshakeIndex, &CommSetup::addLinefeed,
};

}  // namespace

// Each item's "+", "-" and Space at both ends of its range, and values from a file outside it.
TEST(PortMenu, ValueStepsAtTheEnds) {
  struct Case {
    int item;
    int16_t start;
    char key;
    int16_t want;
    const char* shown;
  };
  const Case cases[] = {
      {1, 4, ' ', 1, "1"},     {1, 4, '+', 4, "4"},     {1, 1, '-', 1, "1"},     {1, 2, '+', 3, "3"},
      {2, 8, '+', 8, "19200"}, {2, 8, ' ', 0, "110  "}, {2, 0, '-', 0, "110  "}, {2, 5, '-', 4, "1200 "},
      {3, 3, ' ', 0, "5"},     {3, 3, '+', 3, "8"},     {3, 0, '-', 0, "5"},
      {4, 1, ' ', 0, "1"},     {4, 1, '+', 1, "2"},     {4, 0, '-', 0, "1"},
      {5, 4, ' ', 0, "NONE "}, {5, 4, '+', 4, "SPACE"}, {5, 0, '-', 0, "NONE "},
      {6, 1, ' ', 0, "OFF"},   {6, 0, ' ', 1, "ON "},   {6, 1, '+', 1, "ON "},
      {7, 2, ' ', 0, "TTY   "}, {7, 0, '+', 1, "ANSI  "}, {7, 2, '+', 2, "VT100 "},
      {8, 2, ' ', 0, "NONE   "}, {8, 0, '-', 0, "NONE   "}, {8, 1, '+', 2, "CTS    "},
      {9, 0, '-', 0, "NO  "},   {9, 1, ' ', 0, "NO  "},   {9, 0, '+', 1, "YES "},
      // Out of range as loaded: every step lands inside the range.
      {2, 300, '+', 8, "19200"}, {2, -7, '-', 0, "110  "}, {2, 300, ' ', 0, "110  "}, {7, -1, ' ', 0, "TTY   "},
      {1, 9, '-', 4, "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " from " << c.start << " key '" << c.key << "'");
    MenuScript s;
    s.app.setup.*kFields[c.item - 1] = c.start;
    s.app.setup.portAddress = {1, 2, 3, 4};
    std::string keys = Downs(c.item - 1) + c.key;
    bool window = c.item == 1 && (c.want == 3 || c.want == 4);
    if (window) keys += "q";  // any key but F1 closes the address window
    s.Keys(keys + "{X}");
    PortSettingsMenu(s.app);
    EXPECT_EQ(s.app.setup.*kFields[c.item - 1], c.want);
    EXPECT_EQ(s.SeenText(21, c.item + 9, int(std::string(c.shown).size())), c.shown);
    EXPECT_TRUE(s.Wrote());
    EXPECT_EQ(s.app.setup.portAddress, (std::array<uint16_t, 4>{1, 2, 3, 4})) << "no address typed";
  }
}

// Which ways out write QUOREL.DAT, read back from the file.
TEST(PortMenu, WhichExitsWrite) {
  struct Case {
    const char* keys;
    bool writes;
  };
  const Case cases[] = {
      {"{X}", false},          {"x", false},          {"{D}{D}{U}{X}", false},
      {"{U}{E}", false},       {"{D}{D}{E}{X}", false},  // Enter on an item that is not the port
      {"{U} ", true},          {"{U}+{X}", true},     {"{U}-{X}", true},   // the leave line still counts
      {"{E}{X}", true},        {"{D}+-{X}", true},    // back where it was, still written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MenuScript s;
    s.app.setupDirty = true;
    s.Keys(c.keys);
    PortSettingsMenu(s.app);
    EXPECT_EQ(s.Wrote(), c.writes);
    EXPECT_EQ(s.Untouched(), !c.writes);
    EXPECT_EQ(s.app.setupDirty, !c.writes);
  }
}

TEST(PortMenu, AddressWindow) {
  struct Case {
    int16_t port;
    const char* keys;
    uint16_t want;
  };
  const Case cases[] = {
      {2, "+{F1}3e8{E}{X}", 0x3E8},       // typed in lower case
      {2, "+{F1}G3E8{E}{X}", 0x3E8},      // letters that are not hexadecimal are skipped
      {2, "+{F1}zzzz{E}{X}", 0x0000},     // nothing hexadecimal at all
      {2, "+{F1}2f{E}{X}", 0x002F},
      {2, "+{F1}2f{X}{X}", 0x1234},       // Esc in the field
      {2, "+{F1}\x19{E}{X}", 0x1234},     // emptied with Ctrl-Y
      {2, "+q{X}", 0x1234},               // any other key closes it
      {4, "-{F1}ffff{E}{X}", 0xFFFF},     // port 3 again from 4
      {3, "{E}{F1}100{E}{X}", 0x100},     // Enter on the port
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MenuScript s;
    s.app.setup.portNumber = c.port;
    s.app.setup.portAddress = {0x3F8, 0x2F8, 0x1234, 0x2E8};
    s.Keys(c.keys);
    PortSettingsMenu(s.app);
    EXPECT_EQ(s.app.setup.portAddress[2], c.want);
    EXPECT_EQ(s.app.setup.portAddress[0], 0x3F8);
    EXPECT_EQ(s.app.setup.portAddress[3], 0x2E8);
    EXPECT_EQ(s.SeenText(3, 12, 36, 1), "Current Port Addr: 1234  (Hex)      ");
    EXPECT_TRUE(s.Wrote());
  }
}

// Ports 1 and 2 never open the window: the Esc after the step leaves the menu at once.
TEST(PortMenu, PortsOneAndTwoKeepTheirAddresses) {
  for (const char* keys : {" {X}", "-{X}", "{E}{X}"}) {
    MenuScript s;
    s.app.setup.portNumber = keys[0] == ' ' ? 4 : 2;
    s.app.setup.portAddress = {0x111, 0x222, 0x333, 0x444};
    s.Keys(keys);
    PortSettingsMenu(s.app);
    EXPECT_EQ(s.app.setup.portAddress, (std::array<uint16_t, 4>{0x111, 0x222, 0x333, 0x444}));
    EXPECT_TRUE(s.app.setup.portNumber == 1 || s.app.setup.portNumber == 2);
  }
}

// The bar, the colours it leaves behind and the help box follow the selected item.
TEST(PortMenu, BarAndHelp) {
  MenuScript s;
  s.Keys("{U}{D}{D}{X}");
  PortSettingsMenu(s.app);
  // After Up: the leave line is selected.
  EXPECT_EQ(s.SeenAttr(3, 19, 1), kit::Attr(0, 15));
  EXPECT_EQ(s.SeenAttr(21, 19, 1), kit::Attr(0, 7));
  EXPECT_EQ(s.SeenText(42, 10, 36, 1), "Press the \"Enter\" key, the \"Esc\" key");
  // After Down twice: item 2; item 1 and the leave line are back in their colours.
  EXPECT_EQ(s.SeenAttr(3, 11, 3), kit::Attr(0, 15));
  EXPECT_EQ(s.SeenAttr(3, 10, 3), kit::Attr(7, 1));
  EXPECT_EQ(s.SeenAttr(21, 10, 3), kit::Attr(14, 1));
  EXPECT_EQ(s.SeenAttr(22, 10, 3), kit::Attr(14, 1));
  EXPECT_EQ(s.SeenAttr(23, 10, 3), kit::Attr(7, 1));
  EXPECT_EQ(s.SeenText(42, 18, 23, 3), "   BAUD RATE SETTINGS :");
  EXPECT_EQ(s.SeenText(42, 12, 36, 1), std::string(36, ' ')) << "item 1's help is gone";
  EXPECT_EQ(s.SeenText(42, 10, 10, 3), "\"Baud Rate");
}

// Help lines fit their box.
TEST(PortMenu, HelpLinesFit) {
  for (int item = 1; item <= 10; ++item) {
    EXPECT_LE(PortMenuHelp(item).size(), 15u);
    for (const char* line : PortMenuHelp(item)) EXPECT_LE(std::string(line).size(), 38u) << line;
  }
}
