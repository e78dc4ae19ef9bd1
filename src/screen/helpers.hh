// The program's screen helpers: text at fixed places, windows, messages, the screen
// and cursor-state stacks, tones and waits. Rows and columns are 1-based, row first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/app.hh"

namespace quorel {

void SetColourScheme(App& app);   // depends on the display type

// Text on the screen.
void WriteAt(App& app, int row, int col, std::string_view text, int fg, int bg);
void WriteInWindow(App& app, int row, int col, std::string_view text, int fg, int bg);
void ColourArea(App& app, int row1, int col1, int row2, int col2, int fg, int bg);
void ColourAreaInWindow(App& app, int row1, int col1, int row2, int col2, int fg, int bg);
void BlankArea(App& app, int row1, int col1, int row2, int col2);
void ShowScreenImage(App& app, int n);

// Erasing at the cursor (blanks, colours kept, cursor left where it is).
void EraseLine(App& app);
void EraseLineToCursor(App& app);
void EraseAboveToCursor(App& app);
void EraseToEndOfLine(App& app);
void EraseToEndOfArea(App& app, int lastRow);
void CursorLeftBy(App& app, int n);
void CursorRightBy(App& app, int n);
void CursorUpBy(App& app, int n);

// Windows: interior columns left..right, rows top..bottom; border style as the kit's.
kit::WindowId OpenWindow(App& app, int left, int top, int right, int bottom, int textFg, int textBg,
                         int borderStyle, int borderFg, int borderBg);
void TitleWindow(App& app, kit::WindowId w, std::string_view text, int fg, int bg, int place);
void CloseWindow(App& app, kit::WindowId w);
// The alert shape: one line on the given row centred on column 40, a blank before the text,
// yellow on blue in a double red border.
kit::WindowId OpenNoticeBox(App& app, int row, std::string_view text);
constexpr int kSingleBorder = 0;
constexpr int kDoubleBorder = 15;

// Saving and restoring.
void PushScreen(App& app);
void PopScreen(App& app);
void PushCursorState(App& app);
void PopCursorState(App& app);
void CursorOn(App& app);
void CursorOff(App& app);
void BlockCursor(App& app);        // a full-height block

// Messages.
void StatusMessage(App& app, std::string_view text, int ticks, bool tone);
void AlertBox(App& app, int row, std::string_view text);
void MessageBox(App& app, int row, std::string_view text, int ticks, bool chirp);
void AccessDenied(App& app);
void WindowMessage(App& app, int row, std::string_view text, int width, int ticks);
// Shows the text, waits a moment and ends the program: it unwinds to the program's top
// (kit::ProgramEnd), which ends without the shut-down.
[[noreturn]] void FatalError(App& app, std::string_view text);

// Tones and waits.
void WarningTone(App& app);
void Chirp(App& app);
void LoudTone(App& app);
void QuietTone(App& app);
bool WaitTicksOrKey(App& app, int n);
bool EscapePressed(App& app);

// Files.
bool FileExists(std::string_view name);
bool IsCompressedFile(std::string_view name);

}  // namespace quorel
