/*
 * Runs the main menu. A loop polls the keyboard, keeps the status line and clock current, moves a
 * highlight bar over the eleven entries and dispatches the selected one through RunEntry.
 * MainMenuState carries the 1-based selection, the screen cells saved under the bar so the next
 * move can restore them, and the quit flag that QuitConfirmation sets.
 */
#include "core/main_menu.hh"

#include "core/entries.hh"
#include "core/help.hh"
#include "screen/clock.hh"
#include "screen/helpers.hh"
#include "screen/keys.hh"
#include "screen/status_line.hh"
#include "screen/text.hh"

namespace quorel {

// Each entry is row, column, bar length, hot key and the text shown on row 16. The order gives the
// selection numbers RunEntry switches on: row 11 holds entries 1..6 and row 12 holds entries
// 7..11.
const MenuEntry kMainMenuEntries[11] = {
    {11, 3, 10, 'P', " PHONEBOOK : Add, Modify, Delete, Dial Phone-Book Entries"},
    {11, 16, 12, 'S', "SERIAL-PORT: Configure Serial Communication Port"},
    {11, 29, 6, 'M', "MODEM SETUP: Configure Modem Set-up Parameters"},
    {11, 41, 5, 'F', "   FILE    : Configure File Transfer Options"},
    {11, 54, 9, 'T', " TERMINAL  : Enter Terminal Emulation Mode"},
    {11, 67, 11, 'D', "DISCONNECT : Hang-up Phone-line if Modem is Connected"},
    {12, 3, 7, 'G', "  GLOBAL   : Configure Global Quorel Options"},
    {12, 16, 8, 'U', "  UTILITY  : Dos Operation Utility Menu"},
    {12, 29, 9, 'A', "  PASSWORD : Master Password Menu"},
    {12, 41, 5, 'H', "   HELP    : Display Help Text Messages"},
    {12, 54, 5, 'Q', "   QUIT    : Quit - Request to Quit Program"},
};

namespace {

// The bar runs from col to col + length on a single row. For PHONEBOOK that is columns 3..13 of
// row 11.
kit::Rect BarOf(const MenuEntry& e) { return kit::Rect{e.col, e.row, e.col + e.length, e.row}; }

void RunEntry(App& app, MainMenuState& m) {
  switch (m.selected) {
    case 1: RunPhonebookEntry(app); break;
    case 2: RunSerialPortEntry(app); break;
    case 3: RunModemSetupEntry(app); break;
    case 4: RunFileOptionsEntry(app); break;
    case 5: RunTerminalEntry(app); break;
    case 6: RunDisconnectEntry(app); break;
    case 7: RunGlobalOptionsEntry(app); break;
    case 8: RunUtilityEntry(app); break;
    case 9: RunPasswordEntry(app); break;
    case 10: ShowHelp(app, 0); break;
    case 11: m.quit = QuitConfirmation(app); break;
  }
}

}  // namespace

void SelectMenuEntry(App& app, MainMenuState& m, int n) {
  // The old bar's saved cells are put back before the new ones are saved, so underBar always holds
  // what lies under the one visible bar. On the first call nothing is highlighted yet, so nothing
  // is restored.
  if (m.highlighted) app.screen.RestoreRect(BarOf(kMainMenuEntries[m.selected - 1]), m.underBar);
  m.selected = n;
  const MenuEntry& e = kMainMenuEntries[n - 1];
  app.screen.SaveRect(BarOf(e), m.underBar);
  m.highlighted = true;
  const Colours& h = app.scr.colours.highlightColours;
  ColourArea(app, e.row, e.col, e.row, e.col + e.length, h.fg, h.bg);
  // Padding to 60 lets a short description overwrite the tail of a longer one shown before it.
  WriteAt(app, 16, 3, text::PadRight(e.description, 60, ' '), 0, 0);
}

void RunMainMenu(App& app) {
  MainMenuState m;
  app.screen.ClearScreen(kit::Attr(7, 0));
  ShowScreenImage(app, 1);
  SelectMenuEntry(app, m, 1);
  NoteKeyTime(app);
  m.quit = false;
  while (!m.quit) {
    IdleCheck(app);
    RefreshStatusLine(app);
    if (!app.keyboard.KeyPressed()) {
      IdleUntilNextSecond(app);
      continue;
    }
    uint8_t k = ReadMenuKey(app);
    int n = m.selected;
    switch (k) {
      case key::kEnter: RunEntry(app, m); break;
      case key::kEsc:
      // Esc and Q both move the bar to QUIT and ask the question. quit is set only when the answer
      // is Y.
      case 'Q':
        SelectMenuEntry(app, m, 11);
        RunEntry(app, m);
        break;
      // Left and Right wrap across both rows: Left from 1 goes to 11, and Right from 11 goes to 1.
      case key::kLeft: SelectMenuEntry(app, m, n == 1 ? 11 : n - 1); break;
      case key::kRight: SelectMenuEntry(app, m, n == 11 ? 1 : n + 1); break;
      case key::kDown:
        // Down adds 6, so entries 1..5 reach 7..11. Entry 6 has nothing beneath it and stays put.
        if (n <= 5) SelectMenuEntry(app, m, n + 6);
        break;
      case key::kUp:
        if (n >= 7) SelectMenuEntry(app, m, n - 6);
        break;
      case key::Alt('L'):
        LoudTone(app);
        WarningTone(app);
        break;
      case key::Alt('Q'):
        QuietTone(app);
        WarningTone(app);
        break;
      default:
        // Only the first ten hot keys are searched, because Q was handled above. The inner break
        // leaves only the for loop.
        for (int i = 0; i < 10; ++i)
          if (kMainMenuEntries[i].key == char(k)) {
            SelectMenuEntry(app, m, i + 1);
            RunEntry(app, m);
            if (k == 'P') CursorOff(app);
            break;
          }
    }
    NoteKeyTime(app);
  }
  CursorOn(app);
}

bool QuitConfirmation(App& app) {
  PushCursorState(app);
  kit::WindowId w = OpenWindow(app, 20, 14, 58, 14, 14, 0, kDoubleBorder, 4, 0);
  CursorOn(app);
  app.screen.GotoXY(1, 1);
  app.screen.PutText("     OK  to Quit Program (Y/N) ? ");
  WarningTone(app);
  // The clock keeps running while the question waits.
  while (!app.keyboard.KeyPressed()) {
    FrameClock(app);
    IdleUntilNextSecond(app);
  }
  // Any key other than Y counts as no.
  bool yes = ReadMenuKey(app) == 'Y';
  CloseWindow(app, w);
  PopCursorState(app);
  return yes;
}

}  // namespace quorel
