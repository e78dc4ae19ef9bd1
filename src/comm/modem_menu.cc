/*
 * Runs the modem set-up menu of twelve items over a saved screen. Item 1 switches automatic modem
 * set-up, items 2..11 each step one set-up field described by kItems, and item 12 leaves. OnKey
 * changes app.setup directly and records in ModemMenuState whether a value of the modem's set-up
 * string changed. On leaving, the set-up is saved when that happened or item 1 differs from its
 * value on entry. A changed string is then sent by SetupModem, after opening the port if needed.
 */
#include "comm/modem_menu.hh"

#include <string>

#include "comm/modem.hh"
#include "screen/helpers.hh"
#include "screen/item_menu.hh"
#include "screen/keys.hh"
#include "screen/setup_save.hh"
#include "screen/text.hh"

namespace quorel {

namespace {

constexpr int kLeaveItem = 12;
constexpr int kValueCol = 25;

std::string Register(int v) { return (v >= 0 && v <= 255) ? text::ZeroPad(int16_t(v), 3) : "???"; }

// Items 2..11; item 1 (autoModemSetup) is a byte of its own.
struct ModemItem {
  int16_t CommSetup::*field;
  int hi;
  int16_t byR;  // the modem's default, set by R
  std::string (*text)(int);
};

// Entry i serves menu item i + 2. Every field steps within 0..hi.
const ModemItem kItems[10] = {
    {&CommSetup::ringsToAnswer, 255, 0, Register},   {&CommSetup::dialMethod, 1, 0, DialMethodText},
    {&CommSetup::commaPause, 255, 2, Register},      {&CommSetup::dialToneWait, 255, 2, Register},
    {&CommSetup::carrierWait, 255, 30, Register},    {&CommSetup::carrierRecognize, 255, 6, Register},
    {&CommSetup::carrierLossHangup, 255, 14, Register}, {&CommSetup::speakerMode, 6, 2, SpeakerText},
    {&CommSetup::modulation1200, 1, 0, ModulationText}, {&CommSetup::lineType, 1, 0, LineTypeText},
};

std::string ValueText(App& app, int item) {
  if (item == 1) return OnOffText(app.setup.autoModemSetup);
  const ModemItem& it = kItems[item - 2];
  return it.text(app.setup.*it.field);
}

void DrawValue(App& app, int item, bool selected) {
  // Item 12 has no value to draw. Values sit on row item + 9.
  if (item < 1 || item >= kLeaveItem) return;
  if (selected) WriteAt(app, item + 9, kValueCol, ValueText(app, item), 0, 7);
  else WriteAt(app, item + 9, kValueCol, ValueText(app, item), 14, 1);
}

struct ModemMenuState {
  bool stringChanged = false;
};

MenuAct OnKey(App& app, ModemMenuState& s, int item, uint8_t k) {
  // Esc, X, or Enter on the last item leave; Enter elsewhere does nothing.
  if (k == key::kEsc || k == 'X' || (k == key::kEnter && item == kLeaveItem)) return MenuAct::kLeave;
  bool step = k == ' ' || k == '+' || k == '-' || k == 'R';
  if (!step || item == kLeaveItem) return MenuAct::kStay;
  if (item == 1) {
    uint8_t& v = app.setup.autoModemSetup;
    if (k == ' ') v = v ? 0 : 1;
    else if (k == '+') v = 1;
    else v = 0;  // "-" and R
  } else {
    const ModemItem& it = kItems[item - 2];
    int16_t& v = app.setup.*it.field;
    if (k == ' ') v = NextValue(v, 0, it.hi, 0);
    else if (k == '+') v = ValueUp(v, 0, it.hi);
    else if (k == '-') v = ValueDown(v, 0, it.hi);
    else v = it.byR;
    // The dial method goes with each dial command, not into the set-up string; it is not
    // written on leaving, but marked so that the next save, at the latest the one at quit,
    // keeps it.
    if (item != 3) s.stringChanged = true;
    else app.setupDirty = true;
  }
  DrawValue(app, item, true);
  return MenuAct::kStay;
}

void Unselect(App& app, int item) {
  int row = item + 9;
  ColourArea(app, row, 3, row, 43, 7, 1);
  // Widths of the value cells for items 1..12, recoloured when the bar leaves them; the last item
  // has none.
  static const int kWidth[kLeaveItem] = {3, 3, 4, 3, 3, 3, 3, 3, 19, 9, 6, 0};
  ColourArea(app, row, kValueCol, row, kValueCol + kWidth[item - 1], 14, 1);
}

}  // namespace

void ModemSetupMenu(App& app) {
  PushScreen(app);
  PushCursorState(app);
  ShowScreenImage(app, 4);
  CursorOff(app);
  for (int item = kLeaveItem; item >= 1; --item) DrawValue(app, item, false);
  const uint8_t autoOnEntry = app.setup.autoModemSetup;
  ModemMenuState s;
  ItemMenu m;
  m.items = kLeaveItem;
  m.barOf = [](int item) { return MenuBar{item + 9, 3, kValueCol, 43}; };
  m.labelColours = Colours{0, 15};
  m.valueColours = Colours{0, 7};
  m.unselect = Unselect;
  m.drawValue = DrawValue;
  m.showHelp = [](App& a, int item) { ShowHelpBox(a, 9, 47, 10, 48, ModemMenuHelp(item), 10, 0); };
  m.onKey = [&s](App& a, int item, uint8_t k) { return OnKey(a, s, item, k); };
  RunItemMenu(app, m);
  // Saving comes before sending, so the set-up is saved even when the port cannot be opened.
  if (s.stringChanged || app.setup.autoModemSetup != autoOnEntry) SaveSetupNow(app);
  if (s.stringChanged) {
    if (!app.modem.portReady) app.modem.portReady = OpenPortForUse(app);
    if (app.modem.portReady) {
      ApplyLineSettings(app, 0);
      app.modem.modemSetupDone = SetupModem(app, 15, 12);
    }
  }
  PopScreen(app);
  PopCursorState(app);
}

}  // namespace quorel
