// How a PC cell looks on a terminal: pure lookups used by the curses display.
//
// Colours. The attribute's bit 7 (blink) is drawn as the bright half of the background,
// as a PC adapter shows it with blinking switched off, so both colours have 4 bits and
// nothing blinks: a 0-on-15 selection bar is a steady black-on-white bar. The PC palette
// is in BGR order (1 blue, 4 red, 6 brown); terminals number colours RGB-wise (1 red,
// 4 blue, 3 dark yellow):
//   256 colours  the VGA palette as the nearest entries of the xterm 6x6x6 cube and
//                grey ramp (16..255), so the terminal's own theme cannot recolour it
//                and brown stays brown (130)
//   16 colours   the ANSI colours 0..15, bright ones (foreground or background) as 8..15
//   8 colours    the ANSI colours 0..7: bright foregrounds as bold, bright backgrounds
//                as their plain colour
//   none         reverse, bold and underline chosen from the attribute
//
// Glyphs. In a UTF-8 locale every byte is its Unicode glyph (0x01..0x1F included,
// never a control character); otherwise box drawing goes through the terminal's
// line-drawing set (double lines become single) and the rest is the nearest ASCII.
#pragma once

#include <cstdint>

namespace kit {

enum class ColourDepth { kNone, k8, k16, k256 };

struct CellStyle {
  int fg = -1, bg = -1;   // terminal colour numbers; -1 = the terminal's default (no colours)
  bool bold = false, reverse = false, underline = false;
  bool hidden = false;    // no colours and foreground = background: show blanks
  bool operator==(const CellStyle&) const = default;
};

// The xterm-256 index nearest to a PC palette colour 0..15.
int Xterm256Of(int pc);
// The ANSI colour 0..15 of a PC palette colour 0..15.
int AnsiOf(int pc);
CellStyle StyleOf(uint8_t attr, ColourDepth depth);

struct Glyph {
  char32_t ch;          // a Unicode character, or (altCharset) a VT100 line-drawing letter
  bool altCharset;
};
Glyph GlyphOf(uint8_t c, bool utf8);

}  // namespace kit
