/*
 * Runs the utility menu: six labels on row 11, with one highlighted at a time, each opening a disk
 * utility, help or the exit. Select restores the cells saved under the old label before saving and
 * highlighting the new one, so underLabel holds the plain cells of the selected label. Keys move
 * the highlight with wrap-around and run the selection on Enter or by its letter. Exit or Esc sets
 * leave, and the screen and cursor state pushed on entry are then popped.
 */
#include "util/utility_menu.hh"

#include <vector>

#include "screen/clock.hh"
#include "screen/helpers.hh"
#include "screen/keys.hh"
#include "screen/text.hh"
#include "util/directory.hh"
#include "util/erase_rename.hh"
#include "util/viewer.hh"

namespace quorel {

// Items count from 1 in this order, as used by Run and ActOnKey, with 6 being Exit.
const UtilityItem kUtilityItems[6] = {
    {'D', 13, 11, " DIRECTORY: Display Disk Directory"},
    {'V', 26, 6, "    VIEW  : View File Contents"},
    {'E', 34, 8, "   ERASE  : Erase Files"},
    {'R', 43, 8, "  RENAME  : Rename Files"},
    {'H', 53, 6, "    HELP  : Display Help Messages"},
    {'X', 61, 6, "   EXIT   : Exit and Return to Main Menu"},
};

namespace {

constexpr int kLabelRow = 11;
constexpr int kHelpPage = 2;

struct MenuState {
  // A value of 0 tells Select that there is no saved label to restore yet.
  int selected = 0;  // 0 before the first selection
  std::vector<uint8_t> underLabel;
  bool leave = false;
};

kit::Rect LabelOf(int n) {
  const UtilityItem& it = kUtilityItems[n - 1];
  return kit::Rect{it.col, kLabelRow, it.col + it.width - 1, kLabelRow};
}

void Select(App& app, MenuState& m, int n) {
  if (m.selected) app.screen.RestoreRect(LabelOf(m.selected), m.underLabel);
  m.selected = n;
  app.screen.SaveRect(LabelOf(n), m.underLabel);
  const Colours& h = app.scr.colours.highlightColours;
  const UtilityItem& it = kUtilityItems[n - 1];
  ColourArea(app, kLabelRow, it.col, kLabelRow, it.col + it.width - 1, h.fg, h.bg);
  WriteAt(app, 15, 12, text::PadRight(it.description, 40, ' '), 0, 0);
}

void Run(App& app, MenuState& m) {
  switch (m.selected) {
    case 1: ShowDirectory(app); break;
    case 2: ViewFile(app); break;
    case 3: EraseFile(app); break;
    case 4: RenameFile(app); break;
    case 5:
      if (app.showHelp) app.showHelp(app, kHelpPage);
      break;
    case 6: m.leave = true; break;
  }
}

void ActOnKey(App& app, MenuState& m, uint8_t k) {
  switch (k) {
    case key::Alt('Z'): ScreenSaver(app); return;
    // Left from the first item wraps to 6, and Right from 6 wraps to 1.
    case key::kLeft: Select(app, m, m.selected == 1 ? 6 : m.selected - 1); return;
    case key::kRight: Select(app, m, m.selected == 6 ? 1 : m.selected + 1); return;
    case 'L': LoudTone(app); return;
    case key::kEnter: Run(app, m); return;
    // Esc highlights Exit before leaving, just as choosing it would.
    case key::kEsc: Select(app, m, 6); m.leave = true; return;
  }
  for (int i = 0; i < 6; ++i)
    if (kUtilityItems[i].key == char(k)) {
      Select(app, m, i + 1);
      Run(app, m);
    }
}

}  // namespace

void UtilityMenu(App& app) {
  PushCursorState(app);
  PushScreen(app);
  ShowScreenImage(app, 8);
  CursorOff(app);
  NoteKeyTime(app);
  MenuState m;
  // The first selection must happen before the loop: with selected at 0, Left would give -1.
  Select(app, m, 1);
  while (!m.leave) {
    if (!KeyAfterIdle(app)) continue;
    ActOnKey(app, m, ReadMenuKey(app));
    NoteKeyTime(app);
  }
  PopScreen(app);
  PopCursorState(app);
}

}  // namespace quorel
