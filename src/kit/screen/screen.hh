// The text screen: an in-memory 80x25 grid of PC cells (a CP437 character and an
// attribute byte), the cursor, a current text window for teletype output and a
// stack of bordered windows that save what they cover. It does no I/O: the
// display layer draws it, tests read it back.
//
// Coordinates are 1-based, column first (the kit's convention).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace kit {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenCells = kScreenCols * kScreenRows;

// Attribute byte: background in the high nibble, foreground in the low one.
constexpr uint8_t Attr(int fg, int bg) { return uint8_t(((bg & 0x0F) << 4) | (fg & 0x0F)); }
constexpr int AttrFg(uint8_t a) { return a & 0x0F; }
constexpr int AttrBg(uint8_t a) { return (a >> 4) & 0x0F; }

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct Rect {
  int left = 1, top = 1, right = kScreenCols, bottom = kScreenRows;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  bool operator==(const Rect&) const = default;
};

// Write modes of WriteScreen.
enum class WriteMode { kChars = 0, kBoth = 1, kAttrs = 3 };

struct WindowSpec {
  Rect interior;                 // screen columns and rows of the inside
  uint8_t cursorStart = 6;       // cursor shape while the window is current
  uint8_t cursorEnd = 7;
  uint8_t textAttr = 0x07;
  int borderStyle = 0;           // 0..15: bit 0 left, 1 top, 2 right, 3 bottom double; 16..255 that character
  uint8_t borderAttr = 0x07;
};

using WindowId = int;

struct CursorShape {
  uint8_t start = 6, end = 7;
  bool operator==(const CursorShape&) const = default;
};

class TextScreen {
 public:
  TextScreen();

  // Cells.
  Cell Get(int col, int row) const;
  void Set(int col, int row, Cell c);
  const Cell* Data() const { return cells_.data(); }
  // Bumped on every change, so a display can skip an unchanged screen cheaply.
  uint64_t Generation() const { return generation_; }

  // Direct writes in screen coordinates; text wraps to the next row and is cut at the end of the screen.
  void WriteScreen(int col, int row, std::string_view text, uint8_t attr, WriteMode mode);
  void ColourScreen(int col, int row, int count, uint8_t attr);
  void ClearScreen(uint8_t attr);
  // 2 bytes a cell, row by row, as a screen image is laid out.
  void SaveRect(const Rect& r, std::vector<uint8_t>& out) const;
  void RestoreRect(const Rect& r, const std::vector<uint8_t>& in);
  std::vector<uint8_t> SaveAll() const;
  void RestoreAll(const std::vector<uint8_t>& image);

  // Windows. Show saves the cells under the window, draws the border, clears the inside
  // and makes it the current text window; Close puts everything back.
  WindowId ShowWindow(const WindowSpec& layout);
  void TitleWindow(WindowId id, std::string_view text, uint8_t attr, int place);
  void CloseWindow(WindowId id);
  int WindowDepth() const { return int(windows_.size()); }

  // The current text window and window-relative output.
  void SetTextWindow(const Rect& r);
  const Rect& TextWindow() const { return textWindow_; }
  void SetTextAttr(uint8_t a) { textAttr_ = a; }
  uint8_t TextAttr() const { return textAttr_; }
  void WriteInWindow(int col, int row, std::string_view text, uint8_t attr);  // cut at the right edge
  void ColourInWindow(int col, int row, int count, uint8_t attr);
  void ClearWindow(uint8_t attr);
  void ClearEol();                // from the cursor to the window's right edge, in the text colours
  void InsertLine();
  void DeleteLine();
  void ScrollUp();                // the text window one line up, bottom line blank

  // Teletype output at the cursor, in the text colours: CR, LF, BS and BEL act; wraps and scrolls.
  void PutChar(uint8_t c);
  void PutText(std::string_view text);

  // Cursor. GotoXY/WhereX/WhereY are relative to the text window.
  void GotoXY(int col, int row);
  int WhereX() const { return cursorCol_ - textWindow_.left + 1; }
  int WhereY() const { return cursorRow_ - textWindow_.top + 1; }
  int CursorCol() const { return cursorCol_; }
  int CursorRow() const { return cursorRow_; }
  void SetCursorAbsolute(int col, int row);
  void SetCursorVisible(bool on);
  bool CursorVisible() const { return cursorVisible_; }
  void SetCursorShape(CursorShape s);
  CursorShape GetCursorShape() const { return shape_; }

  // 1 monochrome, 2 colour; set by the display.
  int DisplayType() const { return displayType_; }
  void SetDisplayType(int t) { displayType_ = t; }

  // Called for BEL in teletype output.
  std::function<void()> onBell;

 private:
  struct OpenWindow {
    WindowId id;
    WindowSpec layout;
    Rect outer;
    std::vector<uint8_t> under;
    Rect prevTextWindow;
    uint8_t prevTextAttr;
    int prevCol, prevRow;
    CursorShape prevShape;
  };
  Cell& At(int col, int row) { return cells_[(row - 1) * kScreenCols + (col - 1)]; }
  void Touch() { ++generation_; }
  void DrawBorder(const OpenWindow& w);
  void LineFeed();

  std::vector<Cell> cells_;
  uint64_t generation_ = 0;
  std::vector<OpenWindow> windows_;
  WindowId nextId_ = 1;
  Rect textWindow_;
  uint8_t textAttr_ = 0x07;
  int cursorCol_ = 1, cursorRow_ = 1;
  bool cursorVisible_ = true;
  CursorShape shape_;
  int displayType_ = 2;
};

}  // namespace kit
