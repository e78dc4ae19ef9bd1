#include "terminal/screen_writer.hh"

#include <algorithm>

#include "screen/helpers.hh"

namespace quorel {

void SelectTerminalArea(App& app) { app.screen.SetTextWindow(kit::Rect{1, 1, kAreaCols, kAreaRows}); }

namespace {

// True when teletype output of c scrolls the text window: a line feed on the bottom row, or a
// character written in the bottom right corner (the kit wraps straight after the last column).
bool WillScroll(const kit::TextScreen& s, uint8_t c) {
  const kit::Rect& w = s.TextWindow();
  if (s.CursorRow() != w.bottom) return false;
  if (c == 10) return true;
  if (c == 13 || c == 8 || c == 7) return false;
  return s.CursorCol() >= w.right;
}

// The area's top row goes to the history before it scrolls away. A view that is back keeps
// showing the same rows.
void KeepTopRow(App& app) {
  if (app.screen.TextWindow() != kit::Rect{1, 1, kAreaCols, kAreaRows}) return;
  ScrollHistory& history = app.terminal.history;
  history.Push(app.screen.Data());
  int& back = app.terminal.view.back;
  if (back > 0) back = std::min(back + 1, history.Size());
}

void Put(App& app, uint8_t c) {
  if (WillScroll(app.screen, c)) KeepTopRow(app);
  app.screen.PutChar(c);
}

}  // namespace

void ScreenEcho(App& app, uint8_t c) {
  Put(app, c);
  if (c == 13 && app.terminal.lfAfterCr) NewLine(app);
}

void ScreenEchoText(App& app, std::string_view text) {
  for (unsigned char c : text) ScreenEcho(app, c);
}

void NewLine(App& app) {
  Put(app, 13);
  Put(app, 10);
}

int CursorRowInArea(App& app) { return app.screen.WhereY(); }
int CursorColInArea(App& app) { return app.screen.WhereX(); }

void MoveCursorTo(App& app, int row, int col) {
  app.screen.GotoXY(std::clamp(col, 1, kAreaCols), std::clamp(row, 1, kAreaRows));
}

void MoveCursorUp(App& app, int n) { CursorUpBy(app, n); }
void MoveCursorLeft(App& app, int n) { CursorLeftBy(app, n); }
void MoveCursorRight(App& app, int n) { CursorRightBy(app, n); }

void MoveCursorDown(App& app, int n) {
  int row = CursorRowInArea(app) + std::min(n, kAreaRows);
  MoveCursorTo(app, row, CursorColInArea(app));
}

void SetForeground(App& app, int fg) {
  uint8_t a = app.screen.TextAttr();
  app.screen.SetTextAttr(uint8_t((a & 0x70) | (fg & 0x0F)));
}

void SetBackground(App& app, int bg) {
  uint8_t a = app.screen.TextAttr();
  app.screen.SetTextAttr(uint8_t((a & 0x8F) | ((bg & 0x07) << 4)));
}

void SetTextColours(App& app, int fg, int bg) {
  SetForeground(app, fg);
  SetBackground(app, bg);
}

void ClearArea(App& app) { app.screen.ClearWindow(app.screen.TextAttr()); }

void ClearToEndOfRow(App& app) { app.screen.ClearEol(); }

}  // namespace quorel
