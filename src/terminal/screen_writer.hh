// The terminal area (columns 1..80, rows 1..24 of the screen) as the emulations and
// local echo see it: teletype output and the cursor, erase and colour operations.
// Everything here changes the screen model only; nothing talks to a device.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/app.hh"

namespace quorel {

constexpr int kAreaCols = 80;
constexpr int kAreaRows = 24;

// Makes the terminal area the text window (the cursor goes to its top left corner).
void SelectTerminalArea(App& app);

// Teletype output at the cursor; a carriage return is followed by a new line when lfAfterCr is set.
// A row that scrolls off the top of the area goes to the history.
void ScreenEcho(App& app, uint8_t c);
void ScreenEchoText(App& app, std::string_view text);
// Carriage return and line feed, whatever lfAfterCr says.
void NewLine(App& app);

// Cursor in area coordinates; moves stop at the area's edges and never scroll.
int CursorRowInArea(App& app);
int CursorColInArea(App& app);
void MoveCursorTo(App& app, int row, int col);
void MoveCursorUp(App& app, int n);
void MoveCursorDown(App& app, int n);
void MoveCursorLeft(App& app, int n);
void MoveCursorRight(App& app, int n);

// Text colours as the PC sets them: a background is 0..7 and keeps the blink bit; a
// foreground replaces the low nibble and clears it.
void SetForeground(App& app, int fg);
void SetBackground(App& app, int bg);
void SetTextColours(App& app, int fg, int bg);

// The whole area blanked in the current colours; the cursor goes home.
void ClearArea(App& app);
// Blanks in the current colours from the cursor to the end of its row.
void ClearToEndOfRow(App& app);

}  // namespace quorel
