#include "kit/resident/repaint.hh"

#include <cstring>

#include "kit/resident/cell_text.hh"

namespace kit::resident {

namespace {

void AppendColour(std::string& sgr, const VTermColor& c, bool fg) {
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return;
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    int i = c.indexed.idx;
    if (i < 8) sgr += ";" + std::to_string((fg ? 30 : 40) + i);
    else if (i < 16) sgr += ";" + std::to_string((fg ? 90 : 100) + i - 8);
    else sgr += std::string(fg ? ";38;5;" : ";48;5;") + std::to_string(i);
  } else {
    sgr += std::string(fg ? ";38;2;" : ";48;2;") + std::to_string(c.rgb.red) + ";" + std::to_string(c.rgb.green) +
           ";" + std::to_string(c.rgb.blue);
  }
}

// The whole pen of a cell from a reset, so nothing of the previous one can linger.
std::string Sgr(const VTermScreenCell& c) {
  std::string sgr = "\x1b[0";
  if (c.attrs.bold) sgr += ";1";
  if (c.attrs.italic) sgr += ";3";
  if (c.attrs.underline == VTERM_UNDERLINE_DOUBLE) sgr += ";21";
  else if (c.attrs.underline) sgr += ";4";
  if (c.attrs.blink) sgr += ";5";
  if (c.attrs.reverse) sgr += ";7";
  if (c.attrs.strike) sgr += ";9";
  if (c.attrs.font) sgr += ";" + std::to_string(10 + c.attrs.font);
  AppendColour(sgr, c.fg, true);
  AppendColour(sgr, c.bg, false);
  return sgr + "m";
}

bool PlainAttrs(const VTermScreenCellAttrs& a) {
  return !a.bold && !a.underline && !a.italic && !a.blink && !a.reverse && !a.strike && !a.font;
}

// Field by field: the bit-field struct has unused bits that are not always zero.
bool SameAttrs(const VTermScreenCellAttrs& a, const VTermScreenCellAttrs& b) {
  return a.bold == b.bold && a.underline == b.underline && a.italic == b.italic && a.blink == b.blink &&
         a.reverse == b.reverse && a.strike == b.strike && a.font == b.font;
}

bool SamePen(const VTermScreenCell& a, const VTermScreenCell& b) {
  return SameAttrs(a.attrs, b.attrs) && vterm_color_is_equal(&a.fg, &b.fg) &&
         vterm_color_is_equal(&a.bg, &b.bg) && a.fg.type == b.fg.type && a.bg.type == b.bg.type;
}

bool Blank(const VTermScreenCell& c) {
  return (c.chars[0] == 0 || c.chars[0] == ' ') && c.chars[1] == 0 && PlainAttrs(c.attrs) &&
         VTERM_COLOR_IS_DEFAULT_FG(&c.fg) && VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
}

std::string MoveTo(VTermPos p) { return "\x1b[" + std::to_string(p.row + 1) + ";" + std::to_string(p.col + 1) + "H"; }

void PaintRow(std::string& out, VTermScreen* screen, int row, int cols) {
  VTermScreenCell cells[512];
  if (cols > 512) cols = 512;
  for (int col = 0; col < cols; ++col) vterm_screen_get_cell(screen, VTermPos{row, col}, &cells[col]);
  int end = cols;
  while (end > 0 && Blank(cells[end - 1])) --end;  // the screen was cleared: the tail is there already
  if (end == 0) return;
  out += MoveTo(VTermPos{row, 0});
  const VTermScreenCell* pen = nullptr;
  for (int col = 0; col < end; ++col) {
    const VTermScreenCell& c = cells[col];
    if (c.chars[0] == uint32_t(-1)) continue;  // the right half of a wide character
    if (pen == nullptr || !SamePen(*pen, c)) out += Sgr(c);
    pen = &c;
    if (c.chars[0] == 0) {
      out.push_back(' ');
      continue;
    }
    AppendCellText(out, c);
    if (c.width == 2) ++col;
  }
}

void AppendCursor(std::string& out, const ScreenLook& look) {
  const CursorLook& c = look.cursorLook;
  if (c.shapeSet) {
    int ps = 0;  // DECSCUSR: 1/2 block, 3/4 underline, 5/6 bar; odd blinks
    switch (c.shape) {
      case VTERM_PROP_CURSORSHAPE_UNDERLINE: ps = 3; break;
      case VTERM_PROP_CURSORSHAPE_BAR_LEFT: ps = 5; break;
      default: ps = 1; break;
    }
    if (!c.blink) ++ps;
    out += "\x1b[" + std::to_string(ps) + " q";
  }
  out += MoveTo(look.cursor);
  out += c.visible ? "\x1b[?25h" : "\x1b[?25l";
}

}  // namespace

VTermScreenCell PenOf(const VTermState* state) {
  VTermScreenCell pen{};
  VTermValue v;
  if (vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &v)) pen.attrs.bold = v.boolean;
  if (vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &v)) pen.attrs.underline = unsigned(v.number) & 3;
  if (vterm_state_get_penattr(state, VTERM_ATTR_ITALIC, &v)) pen.attrs.italic = v.boolean;
  if (vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &v)) pen.attrs.blink = v.boolean;
  if (vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &v)) pen.attrs.reverse = v.boolean;
  if (vterm_state_get_penattr(state, VTERM_ATTR_STRIKE, &v)) pen.attrs.strike = v.boolean;
  if (vterm_state_get_penattr(state, VTERM_ATTR_FONT, &v)) pen.attrs.font = unsigned(v.number) & 15;
  if (vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &v)) pen.fg = v.color;
  if (vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &v)) pen.bg = v.color;
  return pen;
}

std::string Repaint(VTermScreen* screen, int rows, int cols, const ScreenLook& look) {
  std::string out;
  // Entering the alternate screen saves the cursor that leaving it brings back: the one the
  // program had on the main screen, visible, with the plain pen.
  if (look.altScreen) out += "\x1b[0m" + MoveTo(look.mainCursor) + "\x1b[?25h\x1b[?1049h";
  else out += "\x1b[?1049l";  // may bring back a saved pen: reset after it
  // Cells are painted with the whole screen to scroll in and nothing inserted.
  out += "\x1b[0m\x1b[?25l\x1b[4l\x1b[r\x1b[H\x1b[2J";
  for (int row = 0; row < rows; ++row) PaintRow(out, screen, row, cols);
  out += ModeBytes(look.modes) + Sgr(look.pen);
  AppendCursor(out, look);
  return out;
}

}  // namespace kit::resident

namespace kit::resident {

std::string RestoreModesPenAndCursor(const ScreenLook& look) {
  std::string out = ModeBytes(look.modes) + Sgr(look.pen);
  AppendCursor(out, look);
  return out;
}

}  // namespace kit::resident
