/*
 * Loads the help file and shows one page of it in a window. OpenHelp must run first: ShowHelp
 * reads only through the file OpenHelp left open, and it trusts the helpAvailable flag that
 * OpenHelp set.
 */
#include "core/help.hh"

#include "screen/helpers.hh"
#include "screen/keys.hh"

namespace quorel {

void OpenHelp(App& app) {
  std::string path = kit::dos::FindDataFile("QUOREL.HLP");
  if (path.empty()) {
    app.help.helpAvailable = false;
    MessageBox(app, 25, "ERROR: Cannot Load Help Messages.", 18, false);
    return;
  }
  // If the file is found but cannot be opened, helpAvailable stays false, so every later ShowHelp
  // gives the "no help" message.
  app.help.helpAvailable = app.help.file.OpenPath(path, kit::dos::File::Mode::kRead) == kit::dos::kOk;
}

void ShowHelp(App& app, int32_t page) {
  if (!app.help.helpAvailable || page < 0 || page > 4) {
    MessageBox(app, 14, "SORRY: No Help Messages Available. ", 36, true);
    return;
  }
  PushCursorState(app);
  CursorOff(app);
  kit::WindowId w = OpenWindow(app, 2, 9, 79, 24, 15, 1, kSingleBorder, 4, 0);
  TitleWindow(app, w, " HELP ", 0, 7, 0);
  WriteInWindow(app, 16, 26, "< Press Any Key to Continue > ", 0, 15);
  kit::dos::File& f = app.help.file;
  // Page p starts at byte 14 * 76 * p, so page 2 seeks to 2128. Window rows 2..15 give exactly 14
  // rows, one for each line of the page.
  bool ok = f.Seek(int64_t(kHelpPageLines) * kHelpLineSize * page) == kit::dos::kOk;
  for (int row = 2; row <= 15; ++row) {
    char line[kHelpLineSize];
    size_t got = 0;
    // A line that cannot be read shows blank.
    if (!ok || f.Read(line, sizeof line, &got) != kit::dos::kOk || got != sizeof line) {
      ok = false;
      continue;
    }
    WriteInWindow(app, row, 2, std::string_view(line, sizeof line), 15, 1);
  }
  ReadWholeKey(app);
  CloseWindow(app, w);
  PopCursorState(app);
}

}  // namespace quorel
