#include "util/erase_rename.hh"

#include "kit/text/ascii.hh"
#include "screen/helpers.hh"
#include "screen/keys.hh"
#include "screen/text.hh"
#include "util/dos_errors.hh"

namespace quorel {

namespace dos = kit::dos;

namespace {

constexpr uint8_t kLookupMask = dos::kReadOnly | dos::kHidden | dos::kSystem | dos::kVolumeLabel | dos::kArchive;

// The DOS error of looking the file up, 0 when it is there.
int LookUp(const std::string& name) {
  std::vector<dos::DirEntry> found;
  return dos::FindFiles(name, kLookupMask, found);
}

// Asks for a name at row 1 of the window, offering the last one; blanks in front dropped.
std::string AskName(App& app, int row, const std::string& initial) {
  return text::StripLeading(EditText(app, row, 16, 36, initial), ' ');
}

bool SameDrive(const std::string& a, const std::string& b) {
  std::string x = text::DrivePrefix(a), y = text::DrivePrefix(b);
  return x.size() == y.size() && (x.empty() || kit::Upper(uint8_t(x[0])) == kit::Upper(uint8_t(y[0])));
}

// Closes the window and gives back the cursor: every way out of erase and rename.
void Leave(App& app, kit::WindowId w) {
  CloseWindow(app, w);
  PopCursorState(app);
}

}  // namespace

void UtilityMessage(App& app, int row, std::string_view text) {
  CursorOff(app);
  WriteInWindow(app, row, 2, text::Centre(text, 52), 4, 15);
  uint32_t start = app.host.Ticks();
  while (kit::TicksSince(app.host, start) < uint32_t(app.scr.messageTicks) && !app.keyboard.KeyPressed()) app.host.Idle();
  CursorOn(app);
}

void EraseFile(App& app) {
  PushCursorState(app);
  kit::WindowId w = OpenWindow(app, 14, 14, 65, 15, 14, 0, kDoubleBorder, 4, 0);
  CursorOn(app);
  WriteInWindow(app, 1, 1, " Erase File ?: ", 0, 0);
  std::string name = AskName(app, 1, app.util.lastUtilityName);
  if (name.empty() || app.lastKey == key::kEsc) return Leave(app, w);
  app.util.lastUtilityName = name;
  if (dos::HasWildcards(name)) {
    WarningTone(app);
    UtilityMessage(app, 2, " ERROR: Invalid Filename.  \"Wildcards\" not allowed. ");
    return Leave(app, w);
  }
  if (int code = LookUp(name); code != dos::kOk) {
    WarningTone(app);
    UtilityMessage(app, 2, "ERROR: " + DosErrorText(code));
    return Leave(app, w);
  }
  WriteInWindow(app, 2, 1, " Are You Sure (Y/N) ?", 0, 0);
  app.screen.GotoXY(22, 2);
  app.keyboard.Flush();
  if (!AskYes(app)) return Leave(app, w);
  // Unlinking needs no write permission on the file itself, so read-only files go without
  // changing their attributes first; a refused erase leaves the file exactly as it was.
  if (dos::Erase(name, true) != dos::kOk) {
    WarningTone(app);
    UtilityMessage(app, 2, "I/O ERROR: Erase Request Cancelled. ");
  }
  Leave(app, w);
}

void RenameFile(App& app) {
  PushCursorState(app);
  kit::WindowId w = OpenWindow(app, 14, 14, 65, 16, 14, 0, kDoubleBorder, 4, 0);
  WriteInWindow(app, 1, 1, " Rename File ?:", 0, 0);
  CursorOn(app);
  std::string from = AskName(app, 1, app.util.lastUtilityName);
  if (from.empty() || app.lastKey == key::kEsc) return Leave(app, w);
  if (dos::HasWildcards(from)) {
    WarningTone(app);
    UtilityMessage(app, 3, "ERROR: Invalid Filename.  \"Wildcards\" not allowed. ");
    return Leave(app, w);
  }
  if (int code = LookUp(from); code != dos::kOk) {
    WarningTone(app);
    UtilityMessage(app, 2, "ERROR: " + DosErrorText(code));
    return Leave(app, w);
  }
  WriteInWindow(app, 2, 1, " New File Name ?:", 0, 0);
  std::string to = AskName(app, 2, "");
  if (to.empty() || app.lastKey == key::kEsc) return Leave(app, w);
  if (FileExists(to)) {
    UtilityMessage(app, 3, "ERROR: New Filename Already Exists.");
    return Leave(app, w);
  }
  if (!SameDrive(from, to)) {
    UtilityMessage(app, 3, "ERROR: Cannot Rename Across Drives.");
    return Leave(app, w);
  }
  if (dos::Rename(from, to) != dos::kOk) {
    WarningTone(app);
    UtilityMessage(app, 3, "ERROR: Invalid Filename.  Rename Cancelled.");
  }
  app.util.lastUtilityName = to;
  Leave(app, w);
}

}  // namespace quorel
