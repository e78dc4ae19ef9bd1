/*
 * Moves a highlight bar among the items of an ItemMenu and runs its key loop. The screen's
 * callbacks decide how rows look and what other keys do, while SelectItem handles the bar itself:
 * it puts back the old bar's cells from underBar (or calls unselect), then saves and colours the
 * new one. RunItemMenu starts on item 1, sends the two moving keys to SelectItem and every other
 * key to onKey. The value-step helpers bring any value back into lo..hi.
 */
#include "screen/item_menu.hh"

#include "screen/clock.hh"
#include "screen/helpers.hh"
#include "screen/keys.hh"

namespace quorel {

namespace {

kit::Rect RectOf(const MenuBar& b) { return kit::Rect{b.first, b.row, b.last, b.row}; }

// Only one step past either end is handled: with 5 items, n = 0 gives 5 and n = 6 gives 1.
int Wrapped(int n, int items) {
  if (n < 1) return items;
  if (n > items) return 1;
  return n;
}

}  // namespace

void SelectItem(App& app, ItemMenu& m, int n) {
  n = Wrapped(n, m.items);
  // selected is 0 before the first call, so there is no old bar to restore then.
  if (m.selected != 0) {
    if (m.unselect) m.unselect(app, m.selected);
    else app.screen.RestoreRect(RectOf(m.barOf(m.selected)), m.underBar);
    if (m.drawValue) m.drawValue(app, m.selected, false);
  }
  m.selected = n;
  MenuBar b = m.barOf(n);
  // The cells are saved before they are coloured so the next move can put them back; with unselect
  // set the row is redrawn instead, so nothing is saved.
  if (!m.unselect) app.screen.SaveRect(RectOf(b), m.underBar);
  // With no value part (valueFirst > last) the whole bar gets the label colours; otherwise the
  // label ends just before valueFirst.
  int labelLast = b.valueFirst > b.last ? b.last : b.valueFirst - 1;
  ColourArea(app, b.row, b.first, b.row, labelLast, m.labelColours.fg, m.labelColours.bg);
  if (b.valueFirst <= b.last) ColourArea(app, b.row, b.valueFirst, b.row, b.last, m.valueColours.fg, m.valueColours.bg);
  if (m.drawValue) m.drawValue(app, n, true);
  if (m.showHelp) m.showHelp(app, n);
}

void RunItemMenu(App& app, ItemMenu& m) {
  SelectItem(app, m, 1);
  NoteKeyTime(app);
  for (;;) {
    if (m.onPass) m.onPass(app);
    if (!KeyAfterIdle(app)) continue;
    uint8_t k = ReadMenuKey(app);
    MenuAct act = MenuAct::kStay;
    if (k == m.previousKey) SelectItem(app, m, m.selected - 1);
    else if (k == m.nextKey) SelectItem(app, m, m.selected + 1);
    else if (m.onKey) act = m.onKey(app, m.selected, k);
    // The idle time starts again after every key, the moving keys included.
    NoteKeyTime(app);
    if (act == MenuAct::kLeave) return;
  }
}

int16_t NextValue(int16_t v, int lo, int hi, int wrapTo) {
  if (v < lo) return int16_t(lo);
  if (v >= hi) return int16_t(wrapTo);
  return int16_t(v + 1);
}

int16_t ValueUp(int16_t v, int lo, int hi) {
  if (v < lo) return int16_t(lo);
  if (v >= hi) return int16_t(hi);
  return int16_t(v + 1);
}

int16_t ValueDown(int16_t v, int lo, int hi) {
  if (v > hi) return int16_t(hi);
  if (v <= lo) return int16_t(lo);
  return int16_t(v - 1);
}

void ShowHelpBox(App& app, int top, int left, int firstRow, int textCol, const std::vector<const char*>& lines, int fg,
                 int bg) {
  BlankArea(app, top, left, 24, 79);
  for (size_t k = 0; k < lines.size() && firstRow + int(k) <= 24; ++k)
    if (lines[k] && *lines[k]) WriteAt(app, firstRow + int(k), textCol, lines[k], fg, bg);
}

}  // namespace quorel
