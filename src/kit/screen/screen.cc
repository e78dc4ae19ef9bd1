/*
 * Keeps a fixed grid of character and attribute cells, addressed 1-based by column and row, with a
 * text window, text attribute, cursor and cursor shape that the write, clear, scroll and cursor
 * calls work within. ShowWindow saves the cells under a window and its border, together with that
 * state, and pushes it onto a stack. CloseWindow pops down to the named window, restoring each
 * saved area. Border characters come from byte tables indexed by the border style's bits, and
 * changes end in a call to Touch.
 */
#include "kit/screen/screen.hh"

#include <algorithm>

namespace kit {

namespace {

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

// CP437 corners indexed by [horizontal double][vertical double].
constexpr uint8_t kTopLeft[2][2] = {{0xDA, 0xD6}, {0xD5, 0xC9}};
constexpr uint8_t kTopRight[2][2] = {{0xBF, 0xB7}, {0xB8, 0xBB}};
constexpr uint8_t kBottomLeft[2][2] = {{0xC0, 0xD3}, {0xD4, 0xC8}};
constexpr uint8_t kBottomRight[2][2] = {{0xD9, 0xBD}, {0xBE, 0xBC}};
constexpr uint8_t kHorizontal[2] = {0xC4, 0xCD};
constexpr uint8_t kVertical[2] = {0xB3, 0xBA};

}  // namespace

TextScreen::TextScreen() : cells_(kScreenCells) {}

Cell TextScreen::Get(int col, int row) const {
  // Positions off the screen read as a default Cell.
  if (col < 1 || col > kScreenCols || row < 1 || row > kScreenRows) return Cell{};
  return cells_[(row - 1) * kScreenCols + (col - 1)];
}

void TextScreen::Set(int col, int row, Cell c) {
  if (col < 1 || col > kScreenCols || row < 1 || row > kScreenRows) return;
  At(col, row) = c;
  Touch();
}

void TextScreen::WriteScreen(int col, int row, std::string_view text, uint8_t attr, WriteMode mode) {
  // Text runs past the row's end into the next rows in row-major order and stops at the last cell;
  // e.g. five characters written at the last column put four at the start of the next row. mode
  // picks characters, attributes or both.
  if (col < 1 || row < 1) return;
  int pos = (row - 1) * kScreenCols + (col - 1);
  for (unsigned char ch : text) {
    if (pos >= kScreenCells) break;
    Cell& c = cells_[pos++];
    if (mode != WriteMode::kAttrs) c.ch = ch;
    if (mode != WriteMode::kChars) c.attr = attr;
  }
  Touch();
}

void TextScreen::ColourScreen(int col, int row, int count, uint8_t attr) {
  if (col < 1 || row < 1) return;
  int pos = (row - 1) * kScreenCols + (col - 1);
  // Wraps into later rows the same way WriteScreen does and stops at the last cell.
  for (int i = 0; i < count && pos < kScreenCells; ++i) cells_[pos++].attr = attr;
  Touch();
}

void TextScreen::ClearScreen(uint8_t attr) {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', attr});
  textWindow_ = Rect{};
  cursorCol_ = cursorRow_ = 1;
  Touch();
}

// Two bytes per cell, character then attribute, row by row; cells off the screen save as a default
// Cell, so the length always matches the rectangle.
void TextScreen::SaveRect(const Rect& r, std::vector<uint8_t>& out) const {
  out.clear();
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) {
      Cell c = Get(col, row);
      out.push_back(c.ch);
      out.push_back(c.attr);
    }
}

void TextScreen::RestoreRect(const Rect& r, const std::vector<uint8_t>& in) {
  size_t i = 0;
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) {
      // A short image stops the restore early; cells off the screen are skipped but still use
      // their two bytes, so the following cells stay aligned.
      if (i + 1 >= in.size()) {
        Touch();
        return;
      }
      if (col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows) At(col, row) = Cell{in[i], in[i + 1]};
      i += 2;
    }
  Touch();
}

std::vector<uint8_t> TextScreen::SaveAll() const {
  std::vector<uint8_t> out;
  SaveRect(Rect{}, out);
  return out;
}

void TextScreen::RestoreAll(const std::vector<uint8_t>& image) { RestoreRect(Rect{}, image); }

WindowId TextScreen::ShowWindow(const WindowSpec& layout) {
  OpenWindow w;
  w.id = nextId_++;
  w.layout = layout;
  Rect& in = w.layout.interior;
  // Clamped so the interior lies on the screen with right never left of left and bottom never
  // above top; e.g. left 0 becomes 1.
  in.left = Clamp(in.left, 1, kScreenCols);
  in.right = Clamp(in.right, in.left, kScreenCols);
  in.top = Clamp(in.top, 1, kScreenRows);
  in.bottom = Clamp(in.bottom, in.top, kScreenRows);
  // A border is drawn only with a free cell on every side; otherwise outer is the interior itself
  // and nothing is drawn around it.
  bool border = in.left > 1 && in.top > 1 && in.right < kScreenCols && in.bottom < kScreenRows;
  w.outer = border ? Rect{in.left - 1, in.top - 1, in.right + 1, in.bottom + 1} : in;
  // The area is saved before the border is drawn, so CloseWindow puts back what was underneath.
  SaveRect(w.outer, w.under);
  w.prevTextWindow = textWindow_;
  w.prevTextAttr = textAttr_;
  w.prevCol = cursorCol_;
  w.prevRow = cursorRow_;
  w.prevShape = shape_;
  if (border) DrawBorder(w);
  windows_.push_back(std::move(w));
  const OpenWindow& top = windows_.back();
  textWindow_ = top.layout.interior;
  textAttr_ = top.layout.textAttr;
  ClearWindow(textAttr_);
  shape_ = CursorShape{top.layout.cursorStart, top.layout.cursorEnd};
  return top.id;
}

void TextScreen::DrawBorder(const OpenWindow& w) {
  const Rect& o = w.outer;
  int style = w.layout.borderStyle;
  uint8_t a = w.layout.borderAttr;
  auto put = [&](int col, int row, uint8_t ch) { At(col, row) = Cell{ch, a}; };
  // A style of 16 or more is used as the character itself, filling the whole frame, corners
  // included.
  if (style >= 16) {
    for (int col = o.left; col <= o.right; ++col) put(col, o.top, uint8_t(style)), put(col, o.bottom, uint8_t(style));
    for (int row = o.top; row <= o.bottom; ++row) put(o.left, row, uint8_t(style)), put(o.right, row, uint8_t(style));
    return;
  }
  // Bits 1, 2, 4 and 8 make the left, top, right and bottom sides double; each side's line and its
  // corners take their table entries from those bits, e.g. style 2 gives a double top with single
  // sides.
  bool left = style & 1, top = style & 2, right = style & 4, bottom = style & 8;
  for (int col = o.left + 1; col < o.right; ++col) put(col, o.top, kHorizontal[top]), put(col, o.bottom, kHorizontal[bottom]);
  for (int row = o.top + 1; row < o.bottom; ++row) put(o.left, row, kVertical[left]), put(o.right, row, kVertical[right]);
  put(o.left, o.top, kTopLeft[top][left]);
  put(o.right, o.top, kTopRight[top][right]);
  put(o.left, o.bottom, kBottomLeft[bottom][left]);
  put(o.right, o.bottom, kBottomRight[bottom][right]);
}

void TextScreen::TitleWindow(WindowId id, std::string_view text, uint8_t attr, int place) {
  auto it = std::find_if(windows_.begin(), windows_.end(), [&](const OpenWindow& w) { return w.id == id; });
  if (it == windows_.end()) return;
  const Rect& o = it->outer;
  int width = o.Width();
  int len = std::min<int>(int(text.size()), width);
  // place below 3 puts the title on the top edge, 3 or more on the bottom; place % 3 chooses
  // centre, right or left. Example: Width() 20 and a 6-character title centred start at o.left +
  // 7.
  int row = place < 3 ? o.top : o.bottom;
  int col;
  switch (place % 3) {
    case 1: col = o.right - len; break;          // right
    case 2: col = o.left + 1; break;             // left
    default: col = o.left + (width - len) / 2;   // centre
  }
  // The title is cut to the frame's width, and its start is kept from falling left of the frame.
  WriteScreen(std::max(col, o.left), row, text.substr(0, len), attr, WriteMode::kBoth);
}

void TextScreen::CloseWindow(WindowId id) {
  auto it = std::find_if(windows_.begin(), windows_.end(), [&](const OpenWindow& w) { return w.id == id; });
  if (it == windows_.end()) return;
  // Windows above the one closed go first: they cover it.
  while (!windows_.empty()) {
    OpenWindow w = std::move(windows_.back());
    windows_.pop_back();
    RestoreRect(w.outer, w.under);
    textWindow_ = w.prevTextWindow;
    textAttr_ = w.prevTextAttr;
    cursorCol_ = w.prevCol;
    cursorRow_ = w.prevRow;
    shape_ = w.prevShape;
    // Each pop restores that window's saved state, so once the named one is closed the text
    // window, attribute, cursor and shape are those from before it opened.
    if (w.id == id) break;
  }
  Touch();
}

void TextScreen::SetTextWindow(const Rect& r) {
  Rect c;
  // Clamped like ShowWindow's interior; the cursor moves to the new window's top-left.
  c.left = Clamp(r.left, 1, kScreenCols);
  c.right = Clamp(r.right, c.left, kScreenCols);
  c.top = Clamp(r.top, 1, kScreenRows);
  c.bottom = Clamp(r.bottom, c.top, kScreenRows);
  textWindow_ = c;
  cursorCol_ = c.left;
  cursorRow_ = c.top;
  Touch();
}

void TextScreen::WriteInWindow(int col, int row, std::string_view text, uint8_t attr) {
  // Coordinates are 1-based inside the text window; e.g. window left 10 and col 3 give screen
  // column 12. Text is cut at the right edge, and rows below the bottom are ignored.
  int sc = textWindow_.left + col - 1, sr = textWindow_.top + row - 1;
  if (row < 1 || sr > textWindow_.bottom || col < 1) return;
  int room = textWindow_.right - sc + 1;
  if (room <= 0) return;
  WriteScreen(sc, sr, text.substr(0, std::min<size_t>(text.size(), size_t(room))), attr, WriteMode::kBoth);
}

void TextScreen::ColourInWindow(int col, int row, int count, uint8_t attr) {
  int sc = textWindow_.left + col - 1, sr = textWindow_.top + row - 1;
  if (row < 1 || sr > textWindow_.bottom || col < 1) return;
  int room = textWindow_.right - sc + 1;
  // count is cut to the room left in the row; with no room the count is zero or less and nothing
  // changes.
  ColourScreen(sc, sr, std::min(count, room), attr);
}

void TextScreen::ClearWindow(uint8_t attr) {
  for (int row = textWindow_.top; row <= textWindow_.bottom; ++row)
    for (int col = textWindow_.left; col <= textWindow_.right; ++col) At(col, row) = Cell{' ', attr};
  cursorCol_ = textWindow_.left;
  cursorRow_ = textWindow_.top;
  Touch();
}

void TextScreen::ClearEol() {
  // Blanks use textAttr_, not the attribute of the cells they replace.
  for (int col = cursorCol_; col <= textWindow_.right; ++col) At(col, cursorRow_) = Cell{' ', textAttr_};
  Touch();
}

void TextScreen::InsertLine() {
  // Copies from the bottom up, so each row is read before it is overwritten; the bottom row's text
  // is lost.
  for (int row = textWindow_.bottom; row > cursorRow_; --row)
    for (int col = textWindow_.left; col <= textWindow_.right; ++col) At(col, row) = At(col, row - 1);
  for (int col = textWindow_.left; col <= textWindow_.right; ++col) At(col, cursorRow_) = Cell{' ', textAttr_};
  Touch();
}

void TextScreen::DeleteLine() {
  // Copies from the top down, and the bottom row is blanked afterwards.
  for (int row = cursorRow_; row < textWindow_.bottom; ++row)
    for (int col = textWindow_.left; col <= textWindow_.right; ++col) At(col, row) = At(col, row + 1);
  for (int col = textWindow_.left; col <= textWindow_.right; ++col) At(col, textWindow_.bottom) = Cell{' ', textAttr_};
  Touch();
}

void TextScreen::ScrollUp() {
  // Deletes the window's top line and leaves the cursor on its row.
  int row = cursorRow_;
  cursorRow_ = textWindow_.top;
  DeleteLine();
  cursorRow_ = row;
}

void TextScreen::LineFeed() {
  if (cursorRow_ < textWindow_.bottom)
    ++cursorRow_;
  else
    ScrollUp();
}

void TextScreen::PutChar(uint8_t c) {
  // CR, LF, BS and BEL act on the cursor or the bell; every other byte is printed.
  switch (c) {
    case 13: cursorCol_ = textWindow_.left; break;
    case 10: LineFeed(); break;
    case 8:
      if (cursorCol_ > textWindow_.left) --cursorCol_;
      break;
    case 7:
      if (onBell) onBell();
      break;
    default:
      // Covers a cursor already past the right edge, e.g. set by SetCursorAbsolute or left there
      // by a narrower window.
      if (cursorCol_ > textWindow_.right) {
        cursorCol_ = textWindow_.left;
        LineFeed();
      }
      At(cursorCol_, cursorRow_) = Cell{c, textAttr_};
      // Wraps at once after the last column; e.g. with the right edge at 40, writing at 40 moves
      // the cursor to the left of the next row, scrolling at the bottom.
      if (++cursorCol_ > textWindow_.right) {
        cursorCol_ = textWindow_.left;
        LineFeed();
      }
  }
  Touch();
}

void TextScreen::PutText(std::string_view text) {
  for (unsigned char c : text) PutChar(c);
}

void TextScreen::GotoXY(int col, int row) {
  int sc = textWindow_.left + col - 1, sr = textWindow_.top + row - 1;
  // Positions outside the text window are ignored, unlike SetCursorAbsolute, which clamps in
  // screen coordinates.
  if (col < 1 || row < 1 || sc > textWindow_.right || sr > textWindow_.bottom) return;
  cursorCol_ = sc;
  cursorRow_ = sr;
  Touch();
}

void TextScreen::SetCursorAbsolute(int col, int row) {
  cursorCol_ = Clamp(col, 1, kScreenCols);
  cursorRow_ = Clamp(row, 1, kScreenRows);
  Touch();
}

void TextScreen::SetCursorVisible(bool on) {
  cursorVisible_ = on;
  Touch();
}

void TextScreen::SetCursorShape(CursorShape s) {
  shape_ = s;
  Touch();
}

}  // namespace kit
