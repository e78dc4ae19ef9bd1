#include "screen/helpers.hh"
#include "terminal/screen_writer.hh"
#include "terminal/terminal.hh"

namespace quorel {

void TerminalNotice(App& app, std::string_view text, int ticks) {
  int half = int(text.size()) / 2 + 1;
  CursorOff(app);
  kit::WindowId w = OpenWindow(app, 40 - half, 12, 40 + half, 12, 14, 1, kDoubleBorder, 4, 0);
  WriteInWindow(app, 1, 1, " " + std::string(text), 14, 1);
  WaitTicksOrKey(app, ticks);
  CloseWindow(app, w);  // gives back the cells, the text window and the cursor place
  CursorOn(app);
}

void SaveCursor(App& app) {
  app.terminal.savedCursor = CursorPos{CursorColInArea(app), CursorRowInArea(app)};
}

void RestoreCursor(App& app) {
  SelectTerminalArea(app);
  MoveCursorTo(app, app.terminal.savedCursor.row, app.terminal.savedCursor.col);
}

}  // namespace quorel
