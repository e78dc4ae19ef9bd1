// The shape the settings screens share: items at fixed places on a screen image, a bar on
// the selected one, two keys that move the bar (wrapping at the ends), a help text per item,
// and a loop that keeps the clock and the screen saver going while it waits and hands every
// other key to the screen. Each screen fills in how its rows look; the piece owns the moving.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/app.hh"
#include "screen/keys.hh"

namespace quorel {

// The cells of one item's bar: row, columns first..last; the part from valueFirst on is the
// value's (valueFirst > last: no value part).
struct MenuBar {
  int row = 0, first = 0, valueFirst = 0, last = 0;
};

enum class MenuAct { kStay, kLeave };

struct ItemMenu {
  int items = 0;                          // items 1..items, the leave line included
  uint8_t previousKey = key::kUp, nextKey = key::kDown;  // or Left/Right for a row of items
  std::function<MenuBar(int item)> barOf;
  Colours labelColours, valueColours;     // the bar's two parts while selected
  // How an item's row looks again when the bar leaves it; unset: the cells saved under the
  // bar are put back.
  std::function<void(App&, int item)> unselect;
  // Called after the bar has left an item (its value may need drawing again) and after it has
  // come to one; selected tells which.
  std::function<void(App&, int item, bool selected)> drawValue;
  std::function<void(App&, int item)> showHelp;
  // Every key but the two moving keys; after it the screen saver's idle time starts again.
  std::function<MenuAct(App&, int item, uint8_t key)> onKey;
  // Run on every pass of the waiting loop before the idle check (a status line, say).
  std::function<void(App&)> onPass;

  int selected = 0;                       // 0: no bar yet
  std::vector<uint8_t> underBar;
};

// Moves the bar to item n (n outside 1..items wraps round).
void SelectItem(App& app, ItemMenu& m, int n);
// Selects item 1 and runs keys until onKey says leave. The screen is the caller's to set up
// and to give back.
void RunItemMenu(App& app, ItemMenu& m);

// Value steps. Values read from a file may lie outside lo..hi: every step lands inside.
// Space: the next value, after hi comes wrapTo.
int16_t NextValue(int16_t v, int lo, int hi, int wrapTo);
// "+": the next value, staying at hi.
int16_t ValueUp(int16_t v, int lo, int hi);
// "-": the previous value, staying at lo.
int16_t ValueDown(int16_t v, int lo, int hi);

// Blanks the help box (rows top..24, columns left..79, colours kept) and writes the lines from
// firstRow on at textCol, up to row 24; empty lines stay blank. fg == bg == 0: characters only.
void ShowHelpBox(App& app, int top, int left, int firstRow, int textCol, const std::vector<const char*>& lines, int fg,
                 int bg);

}  // namespace quorel
