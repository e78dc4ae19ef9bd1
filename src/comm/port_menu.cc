/*
 * Runs the serial port menu of ten items over a saved screen. Items 1..9 each step one set-up
 * field described by kItems, and item 10 leaves. Choosing port 3 or 4 opens PortAddressWindow,
 * where the I/O address can be typed in hex. OnKey marks each step as a change, and leaving saves
 * the set-up when one was made.
 */
#include "comm/port_menu.hh"

#include <string>

#include "screen/clock.hh"
#include "screen/helpers.hh"
#include "screen/item_menu.hh"
#include "screen/keys.hh"
#include "screen/setup_save.hh"
#include "screen/text.hh"

namespace quorel {

namespace {

constexpr int kLeaveItem = 10;
constexpr int kValueCol = 21;

struct PortItem {
  int16_t CommSetup::*field;
  int lo, hi;
  std::string (*text)(int);
  int width;  // the value's yellow cells after the bar leaves: columns 21..21 + width
};

// Entry i serves menu item i + 1. Each field steps within its own lo..hi; the port number runs
// 1..4.
const PortItem kItems[9] = {
    {&CommSetup::portNumber, 1, 4, PortText, 1},
    {&CommSetup::baudIndex, 0, 8, BaudText, 5},
    {&CommSetup::wordLengthIndex, 0, 3, WordLengthText, 1},
    {&CommSetup::stopBitsIndex, 0, 1, StopBitsText, 1},
    {&CommSetup::parityIndex, 0, 4, ParityText, 4},
    {&CommSetup::terminalEcho, 0, 1, EchoText, 5},
    {&CommSetup::emulationIndex, 0, 2, EmulationText, 5},
    {&CommSetup::handshakeIndex, 0, 2, HandshakeText, 7},
    {&CommSetup::addLinefeed, 0, 1, LinefeedText, 3},
};

void DrawValue(App& app, int item) {
  if (item < 1 || item >= kLeaveItem) return;
  const PortItem& it = kItems[item - 1];
  WriteAt(app, item + 9, kValueCol, it.text(app.setup.*it.field), 0, 0);
}

struct PortMenuState {
  bool changed = false;
};

MenuAct OnKey(App& app, PortMenuState& s, int item, uint8_t k) {
  bool stepped = false;
  if (k == ' ' || k == '+' || k == '-') {
    // Any step key counts as a change, even on the leave item, where only space leaves.
    s.changed = true;
    if (item == kLeaveItem) return k == ' ' ? MenuAct::kLeave : MenuAct::kStay;
    const PortItem& it = kItems[item - 1];
    int16_t& v = app.setup.*it.field;
    if (k == ' ') v = NextValue(v, it.lo, it.hi, it.lo);
    else if (k == '+') v = ValueUp(v, it.lo, it.hi);
    else v = ValueDown(v, it.lo, it.hi);
    DrawValue(app, item);
    stepped = true;
  } else if (k == key::kEnter) {
    if (item == kLeaveItem) return MenuAct::kLeave;
    // Enter on the port item counts as a step, so it reopens the address window for port 3 or 4
    // without changing the port.
    if (item == 1) {
      s.changed = true;
      stepped = true;
    }
  } else if (k == key::kEsc || k == 'X') {
    return MenuAct::kLeave;
  }
  int port = app.setup.portNumber;
  // Also reached after + or - move the port to 3 or 4.
  if (stepped && item == 1 && (port == 3 || port == 4)) PortAddressWindow(app, port);
  return MenuAct::kStay;
}

void Unselect(App& app, int item) {
  int row = item + 9;
  ColourArea(app, row, 3, row, 37, 7, 1);
  // Widths of the value cells for items 1..10, recoloured when the bar leaves them.
  static const int kWidth[kLeaveItem] = {1, 5, 1, 1, 4, 5, 5, 7, 3, 5};
  ColourArea(app, row, kValueCol, row, kValueCol + kWidth[item - 1], 14, 1);
}

}  // namespace

void PortSettingsMenu(App& app) {
  PushScreen(app);
  PushCursorState(app);
  CursorOff(app);
  ShowScreenImage(app, 3);
  PortMenuState s;
  for (int item = 9; item >= 1; --item) DrawValue(app, item);
  ItemMenu m;
  m.items = kLeaveItem;
  m.barOf = [](int item) { return MenuBar{item + 9, 3, kValueCol, 37}; };
  m.labelColours = Colours{0, 15};
  m.valueColours = Colours{0, 7};
  m.unselect = Unselect;
  m.showHelp = [](App& a, int item) { ShowHelpBox(a, 9, 42, 10, 42, PortMenuHelp(item), 10, 0); };
  m.onKey = [&s](App& a, int item, uint8_t k) { return OnKey(a, s, item, k); };
  RunItemMenu(app, m);
  if (s.changed) SaveSetupNow(app);
  PopScreen(app);
  PopCursorState(app);
}

void PortAddressWindow(App& app, int port) {
  // Only ports 3 and 4 have an editable address; portAddress is indexed by port - 1.
  if (port < 3 || port > 4) return;
  uint16_t& address = app.setup.portAddress[size_t(port - 1)];
  kit::WindowId w = OpenWindow(app, 3, 12, 38, 14, 14, 1, kDoubleBorder, 14, 0);
  WriteInWindow(app, 1, 1, "Current Port Addr: " + text::HexWord(address) + "  (Hex)    ", 14, 1);
  WriteInWindow(app, 2, 1, "Press  F1  to change port address.       ", 14, 1);
  WriteInWindow(app, 3, 1, " or Any Other Key to Exit.               ", 14, 1);
  // Keeps the clock on screen once a second while waiting for the key.
  while (!app.keyboard.KeyPressed()) {
    FrameClock(app);
    IdleUntilNextSecond(app);
  }
  if (ReadMenuKey(app) == key::kF1) {
    WriteInWindow(app, 1, 1, "Enter Port Addr  :        (Hex)     ", 14, 1);
    WriteInWindow(app, 2, 1, "Type in address and press [Enter]   ", 14, 1);
    WriteInWindow(app, 3, 1, "or  [Esc]  to exit.                 ", 14, 1);
    std::string typed = EditText(app, 1, 19, 4, text::HexWord(address));
    // Esc or an empty field keeps the old address; otherwise the four hex digits typed replace it.
    if (app.lastKey != key::kEsc && !typed.empty()) address = text::HexValue(typed);
  }
  CursorOff(app);
  CloseWindow(app, w);
}

}  // namespace quorel
