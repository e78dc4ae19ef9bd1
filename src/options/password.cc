/*
 * Runs the password menu: five entries across row 11, chosen with the arrow keys and Enter or with
 * their letters. A PasswordVisit holds, for one visit, whether the master password has been
 * accepted, the run of wrong tries and whether the set-up changed. New password and serial
 * toggling refuse with AccessDenied until the check succeeds. On leaving, any change is saved at
 * once with SaveSetupNow.
 */
#include "options/password.hh"

#include <string>

#include "kit/host/program_end.hh"
#include "kit/log/log.hh"
#include "screen/helpers.hh"
#include "screen/item_menu.hh"
#include "screen/keys.hh"
#include "screen/setup_save.hh"
#include "screen/status_line.hh"

namespace quorel {

namespace {

constexpr int kEntries = 5;
constexpr int kHelpPage = 3;

// Columns of an entry on row 11, and the one-line help written at row 15 when the entry is
// selected.
struct PasswordEntryPlace {
  int first, last;
  const char* help;
};

const PasswordEntryPlace kPlaces[kEntries] = {
    {13, 22, "    PASSWORD   : Enter Master Password"},
    {25, 36, "  NEW-PASSWORD : Enter New Password"},
    {39, 53, " TOGGLE-SERIAL : Toggle Serial Comm. ON/OFF"},
    {55, 60, "      HELP     : Display Help Messages"},
    {63, 68, "      EXIT     : Exit and Return to Main Menu"},
};

kit::WindowId OpenPasswordWindow(App& app, int left, int bottom, int right) {
  return OpenWindow(app, left, 13, right, bottom, 14, 0, kDoubleBorder, 4, 0);
}

// Runs entry n; true when the menu is to be left.
bool RunEntry(App& app, PasswordVisit& v, int n) {
  switch (n) {
    case 1: PasswordCheck(app, v); break;
    case 2: NewPassword(app, v); break;
    case 3: ToggleSerial(app, v); break;
    case 4:
      // Help appears only when the app has a showHelp handler attached.
      if (app.showHelp) app.showHelp(app, kHelpPage);
      break;
    case 5: return true;
  }
  return false;
}

MenuAct OnKey(App& app, PasswordVisit& v, ItemMenu& m, uint8_t k) {
  int n = 0;
  switch (k) {
    case 'P': n = 1; break;
    case 'N': n = 2; break;
    case 'T': n = 3; break;
    case 'H': n = 4; break;
    case 'X':
    // Moves the bar to EXIT and leaves without running entry 5.
    case key::kEsc: SelectItem(app, m, 5); return MenuAct::kLeave;
    // Runs the entry under the bar; only EXIT returns true and leaves.
    case key::kEnter: return RunEntry(app, v, m.selected) ? MenuAct::kLeave : MenuAct::kStay;
    default: return MenuAct::kStay;
  }
  // A letter moves the bar and runs entries 1..4; letters never leave the menu.
  SelectItem(app, m, n);
  RunEntry(app, v, n);
  return MenuAct::kStay;
}

}  // namespace

void PasswordCheck(App& app, PasswordVisit& v) {
  // Acceptance is cleared on every attempt, so a cancelled or wrong try after a good one locks the
  // other entries again.
  v.passwordAccepted = false;
  PushCursorState(app);
  kit::WindowId w = OpenPasswordWindow(app, 20, 14, 61);
  WriteInWindow(app, 1, 1, " Master Password ?: [****************]", 14, 0);
  std::string typed = PasswordEntry(app, 1, 22, 16);
  // Empty input or Esc counts as neither right nor wrong.
  if (!typed.empty() && app.lastKey != key::kEsc) {
    if (typed == app.setup.masterPassword.Text()) {
      v.passwordAccepted = true;
      v.failedAttempts = 0;
      WindowMessage(app, -2, "Password OK.   Menu functions enabled !", 42, app.scr.messageTicks);
    } else if (++v.failedAttempts > 5) {
      WindowMessage(app, -2, "ACCESS DENIED:  Abandoning Program !", 42, app.scr.messageTicks);
      CloseWindow(app, w);
      CursorOn(app);
      // Clears the text window and blanks the screen before the program-end exception unwinds.
      app.screen.SetTextWindow(kit::Rect{});
      app.screen.ClearScreen(kit::Attr(7, 0));
      kit::LogEvent("password: six wrong master passwords in a row; the program ends");
      throw kit::ProgramEnd{kit::ProgramEnd::Cause::kAbandoned};
    } else {
      WindowMessage(app, -2, "* * *   INVALID PASSWORD !  * * * ", 42, app.scr.messageTicks);
    }
  }
  CloseWindow(app, w);
  PopCursorState(app);
}

void NewPassword(App& app, PasswordVisit& v) {
  if (!v.passwordAccepted) {
    AccessDenied(app);
    return;
  }
  // Marked as changed as soon as the window opens, even if the change is later cancelled, so
  // leaving the menu saves.
  v.settingsChanged = true;
  PushCursorState(app);
  kit::WindowId w = OpenPasswordWindow(app, 15, 15, 65);
  WriteInWindow(app, 1, 1, " Enter NEW Password ? [****************]", 14, 0);
  std::string first = PasswordEntry(app, 1, 24, 16);
  if (first.empty() || app.lastKey == key::kEsc) {
    WindowMessage(app, -3, "Password Change CANCELLED by user !", 51, app.scr.messageTicks);
  } else {
    WriteInWindow(app, 2, 1, " Re-Enter  Password ? [****************] <-- Verify", 14, 0);
    std::string second = PasswordEntry(app, 2, 24, 16);
    if (app.lastKey == key::kEsc) {
      WindowMessage(app, -3, "Password Change CANCELLED by user request !", 51, app.scr.messageTicks);
    } else if (first != second) {
      WindowMessage(app, -3, "ERROR: Password Verify Failed. Change CANCELLED !", 51, app.scr.messageTicks);
    } else {
      app.setup.masterPassword.Assign(first);
      app.setupDirty = true;
    }
  }
  CloseWindow(app, w);
  PopCursorState(app);
}

void ToggleSerial(App& app, PasswordVisit& v) {
  if (!v.passwordAccepted) {
    AccessDenied(app);
    return;
  }
  v.settingsChanged = true;
  // Flips between 0 and 1; any other non-zero value becomes 0.
  app.setup.serialEnabled = app.setup.serialEnabled ? 0 : 1;
}

void PasswordMenu(App& app) {
  PasswordVisit v;
  PushScreen(app);
  ShowScreenImage(app, 10);
  ItemMenu m;
  m.items = kEntries;
  m.previousKey = key::kLeft;
  m.nextKey = key::kRight;
  m.barOf = [](int n) {
    const PasswordEntryPlace& p = kPlaces[n - 1];
    return MenuBar{11, p.first, p.last + 1, p.last};
  };
  m.labelColours = app.scr.colours.highlightColours;
  m.showHelp = [](App& a, int n) { WriteAt(a, 15, 12, kPlaces[n - 1].help, 0, 0); };
  // Captures m by reference, so SelectItem moves the bar of the same menu that RunItemMenu is
  // running.
  m.onKey = [&v, &m](App& a, int, uint8_t k) { return OnKey(a, v, m, k); };
  m.onPass = RefreshStatusLine;
  RunItemMenu(app, m);
  if (v.settingsChanged) SaveSetupNow(app);
  PopScreen(app);
}

}  // namespace quorel
