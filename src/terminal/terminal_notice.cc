#include "screen/helpers.hh"
#include "terminal/screen_writer.hh"
#include "terminal/terminal.hh"

namespace quorel {

void TerminalNotice(App& app, std::string_view text, int ticks) {
  CursorOff(app);
  kit::WindowId w = OpenNoticeBox(app, 12, text);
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
