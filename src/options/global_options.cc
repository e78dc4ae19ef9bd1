#include "options/global_options.hh"

#include <string>
#include <vector>

#include "kit/text/ascii.hh"
#include "screen/helpers.hh"
#include "screen/item_menu.hh"
#include "screen/keys.hh"
#include "screen/text.hh"

namespace quorel {

namespace {

constexpr int kLeaveLine = 6;
constexpr int kValueCol = 24;

struct OptionsVisit {
  int32_t saverMinutes = 0;
  // Set by any key that steps a value, and by Space, + or - on the exit line. The area code sets
  // it only when the stored code ends up different.
  bool settingsChanged = false;
};

// Three digits, or "???" for a value no key could have made (read from the file as it was).
std::string ThreeDigits(int32_t v) { return (v >= 0 && v <= 999) ? text::ZeroPad(int16_t(v), 3) : "???"; }

// Each result is three characters wide, so a new value fully overwrites the old one on screen.
std::string YesNo(int v) { return v == 0 ? "NO " : v == 1 ? "YES" : "?  "; }

void DrawValue(App& app, const OptionsVisit& o, int line) {
  const CommSetup& s = app.setup;
  std::string text;
  switch (line) {
    case 1: text = PrinterText(s.printerPort); break;
    case 2: text = YesNo(s.autoDisconnect); break;
    case 3: text = ThreeDigits(o.saverMinutes); break;
    case 4: text = ThreeDigits(s.localAreaCode); break;
    case 5: text = YesNo(s.addLongDistanceOne); break;
    default: return;
  }
  WriteAt(app, line + 9, kValueCol, text, 0, 0);
}

void ShowHelp(App& app, int line) {
  const OptionsHelp& h = GlobalOptionsHelp(line);
  ShowHelpBox(app, 10, 41, 10, 42, std::vector<const char*>(h.lines, h.lines + 15), 0, 0);
  WriteAt(app, 20, 2, h.row20, 0, 0);
  WriteAt(app, 21, 2, h.row21, 0, 0);
}

// A whole number after leading blanks, else 0.
int16_t AreaCodeValue(const std::string& typed) {
  // Example: " 045" gives 45 and "12x" gives 0.
  size_t i = typed.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  int v = 0;
  for (; i < typed.size(); ++i) {
    if (!kit::IsDigit(typed[i]) || v > 999) return 0;
    v = v * 10 + (typed[i] - '0');
  }
  return int16_t(v);
}

void AreaCodeEntry(App& app, OptionsVisit& o) {
  PushCursorState(app);
  kit::WindowId w = OpenWindow(app, 3, 16, 38, 18, 14, 1, kDoubleBorder, 14, 0);
  const int16_t before = app.setup.localAreaCode;
  // A stored value that is not three digits starts the field empty, so Enter keeps it.
  std::string start = (before >= 0 && before <= 999) ? text::ZeroPad(before, 3) : "";
  WriteInWindow(app, 1, 1, "Enter Area Code  :                  ", 14, 1);
  WriteInWindow(app, 2, 1, "Type in Area Code and press [Enter] ", 14, 1);
  WriteInWindow(app, 3, 1, "or  [Esc]  to exit.                 ", 14, 1);
  std::string typed = EditNumber(app, 1, 19, 3, start);
  // Esc or an empty field leaves the stored code as it was.
  if (app.lastKey != key::kEsc && !typed.empty()) app.setup.localAreaCode = AreaCodeValue(typed);
  if (app.setup.localAreaCode != before) o.settingsChanged = true;
  CursorOff(app);
  CloseWindow(app, w);
  PopCursorState(app);
}

MenuAct OnKey(App& app, OptionsVisit& o, int line, uint8_t k) {
  CommSetup& s = app.setup;
  if (k == key::kEsc || k == 'X') return MenuAct::kLeave;
  bool space = k == ' ', plus = k == '+', minus = k == '-', enter = k == key::kEnter;
  if (!space && !plus && !minus && !enter) return MenuAct::kStay;
  if (line == kLeaveLine) {
    if (!enter) o.settingsChanged = true;
    return (enter || space) ? MenuAct::kLeave : MenuAct::kStay;
  }
  // Enter has no effect on the minutes and long-distance lines.
  if (enter && (line == 3 || line == 5)) return MenuAct::kStay;
  if (enter && line == 4) {
    AreaCodeEntry(app, o);
    DrawValue(app, o, line);
    return MenuAct::kStay;
  }
  o.settingsChanged = true;
  // Space and Enter go through NextValue with wrapTo; + and - go through ValueUp or ValueDown.
  auto step = [&](int16_t v, int lo, int hi, int wrapTo) -> int16_t {
    if (space || enter) return NextValue(v, lo, hi, wrapTo);
    return plus ? ValueUp(v, lo, hi) : ValueDown(v, lo, hi);
  };
  switch (line) {
    case 1: s.printerPort = step(s.printerPort, 1, 3, 1); break;
    case 2: s.autoDisconnect = uint8_t(step(s.autoDisconnect, 0, 1, 0)); break;
    case 3: {
      // Minutes outside 0..999 (from the file) first come back into range.
      int16_t m = o.saverMinutes < 0 ? -1 : o.saverMinutes > 999 ? 1000 : int16_t(o.saverMinutes);
      o.saverMinutes = step(m, 0, 999, 1);
      break;
    }
    // Only Space, + or - on the area-code line reach here.
    case 4: break;  // changed, nothing else
    case 5: s.addLongDistanceOne = uint8_t(step(s.addLongDistanceOne, 0, 1, 0)); break;
  }
  DrawValue(app, o, line);
  return MenuAct::kStay;
}

}  // namespace

void GlobalOptionsMenu(App& app) {
  PushCursorState(app);
  PushScreen(app);
  OptionsVisit o;
  // Seconds are cut down to whole minutes. Example: 150 s shows as 2 and is stored back as 120 s.
  o.saverMinutes = app.setup.screenSaverSeconds / 60;
  ShowScreenImage(app, 7);
  for (int line = 1; line < kLeaveLine; ++line) DrawValue(app, o, line);
  CursorOff(app);
  ItemMenu m;
  m.items = kLeaveLine;
  m.barOf = [](int line) { return MenuBar{line + 9, 3, kValueCol, 38}; };
  m.labelColours = app.scr.colours.highlightColours;
  m.valueColours = app.scr.colours.fieldColours;
  m.drawValue = [&o](App& a, int line, bool) { DrawValue(a, o, line); };
  m.showHelp = ShowHelp;
  m.onKey = [&o](App& a, int line, uint8_t k) { return OnKey(a, o, line, k); };
  RunItemMenu(app, m);
  // Written back even when nothing changed, so a seconds value that is not a multiple of 60 is
  // rounded down on every visit.
  app.setup.screenSaverSeconds = o.saverMinutes * 60;
  if (o.settingsChanged && app.saveSetup) app.saveSetup(app);
  PopScreen(app);
  PopCursorState(app);
}

}  // namespace quorel
