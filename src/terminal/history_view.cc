/*
 * Pages the terminal area back through the scroll history. The first move back sets aside the live
 * area, cursor, colours and cursor visibility. Each move redraws the area from history rows
 * followed by the saved live rows and shows the place on the status line. LiveWrites swaps the
 * saved live area in while data arrives, then sets it aside again and redraws.
 */
#include "terminal/history_view.hh"

#include <algorithm>
#include <string>

#include "screen/clock.hh"
#include "screen/helpers.hh"
#include "screen/keys.hh"
#include "terminal/screen_writer.hh"

namespace quorel {

namespace {

constexpr kit::Rect kArea{1, 1, kAreaCols, kAreaRows};
// The time-on-line field of the status line, which shows the view's place meanwhile.
constexpr int kPlaceCol = 70, kPlaceWidth = 11;

void TakeLiveAside(App& app) {
  HistoryView& v = app.terminal.view;
  app.screen.SaveRect(kArea, v.liveArea);
  v.liveCol = app.screen.CursorCol();
  v.liveRow = app.screen.CursorRow();
  v.liveAttr = app.screen.TextAttr();
  v.liveCursorVisible = app.screen.CursorVisible();
}

void PutLiveBack(App& app) {
  const HistoryView& v = app.terminal.view;
  app.screen.RestoreRect(kArea, v.liveArea);
  app.screen.SetCursorAbsolute(v.liveCol, v.liveRow);
  app.screen.SetTextAttr(v.liveAttr);
  if (v.liveCursorVisible) CursorOn(app);
  else CursorOff(app);
}

// "-48 of 2000": rows back and rows held; shortened to "-1234/2000" where that would not fit.
std::string PlaceText(int back, int held) {
  std::string t = "-" + std::to_string(back) + " of " + std::to_string(held);
  if (int(t.size()) > kPlaceWidth) t = "-" + std::to_string(back) + "/" + std::to_string(held);
  // Right-aligned in the field; "-48 of 2000" is exactly 11 characters and gets no padding.
  return std::string(size_t(std::max(0, kPlaceWidth - int(t.size()))), ' ') + t;
}

kit::Cell LiveCell(const HistoryView& v, int col, int row) {
  // Two bytes per cell, row by row; column 3 of row 2 starts at byte 164.
  size_t i = size_t(((row - 1) * kAreaCols + col - 1) * 2);
  return kit::Cell{v.liveArea[i], v.liveArea[i + 1]};
}

void DrawView(App& app) {
  const ScrollHistory& h = app.terminal.history;
  const HistoryView& v = app.terminal.view;
  int first = h.Size() - v.back;  // history index of the view's top row
  for (int r = 1; r <= kAreaRows; ++r) {
    int i = first + r - 1;
    // With 100 rows held and back 10, view rows 1..10 are history rows 90..99 and rows 11..24 are
    // live rows 1..14.
    const kit::Cell* row = i < h.Size() ? h.Row(i) : nullptr;
    for (int c = 1; c <= kAreaCols; ++c)
      app.screen.Set(c, r, row ? row[c - 1] : LiveCell(v, c, r - (h.Size() - first)));
  }
  CursorOff(app);
  WriteAt(app, 25, kPlaceCol, PlaceText(v.back, h.Size()), 0, 0);
}

void MoveTo(App& app, int back) {
  HistoryView& v = app.terminal.view;
  // Clamped so that paging stops on the oldest page; zero or less returns to live.
  back = std::min(back, app.terminal.history.Size());
  if (back <= 0) {
    ReturnToLive(app);
    return;
  }
  // Only the move away from live saves the area; a later save would capture the view.
  if (v.back == 0) TakeLiveAside(app);
  v.back = back;
  DrawView(app);
}

}  // namespace

bool ViewingHistory(const App& app) { return app.terminal.view.back > 0; }

bool HistoryKey(App& app, const SessionKey& k) {
  const int back = app.terminal.view.back;
  if (k.extended) {
    switch (k.code) {
      case key::kPgUp: MoveTo(app, back + kAreaRows); return true;
      case key::kPgDn: if (back > 0) MoveTo(app, back - kAreaRows); return true;
      case key::kHome: MoveTo(app, app.terminal.history.Size()); return true;
      default: break;
    }
  }
  ReturnToLive(app);
  return false;
}

void ReturnToLive(App& app) {
  HistoryView& v = app.terminal.view;
  if (v.back == 0) return;
  v.back = 0;
  PutLiveBack(app);
  // Blanks the place text, then restores the time on line at column 71, where ShowLineStatus
  // writes it.
  WriteAt(app, 25, kPlaceCol, std::string(kPlaceWidth, ' '), 0, 0);
  WriteAt(app, 25, kPlaceCol + 1, ElapsedText(app, app.terminal.terminalStart), 0, 0);
}

void LiveWrites::Begin() {
  // Once per scope, and only while the view is back.
  if (begun_ || !ViewingHistory(app_)) return;
  begun_ = true;
  PutLiveBack(app_);
}

LiveWrites::~LiveWrites() {
  if (!begun_) return;
  // Received rows may have scrolled the live area, and KeepTopRow has raised back to match, so the
  // view is redrawn over the same rows.
  TakeLiveAside(app_);
  DrawView(app_);
}

}  // namespace quorel
