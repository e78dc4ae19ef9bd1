/*
 * Turns a PC attribute byte into a terminal style and a screen byte into a drawable glyph. Palette
 * colours are matched by squared RGB distance and ANSI numbers by a bit swap. The monochrome case
 * compares VGA brightness.
 */
#include "kit/display/colour_map.hh"

#include "kit/display/cp437.hh"

namespace kit {

namespace {

struct Rgb {
  int r, g, b;
};

// The VGA text palette.
constexpr Rgb kVga[16] = {{0, 0, 0},      {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                          {170, 0, 0},    {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                          {85, 85, 85},   {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                          {255, 85, 85},  {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

constexpr int kCubeLevel[6] = {0, 95, 135, 175, 215, 255};

Rgb Xterm256Rgb(int i) {
  if (i < 232) {
    int c = i - 16;
    // Cube entries 16..231 split i-16 into base-6 digits. For example, 130 gives 114, with digits
    // 3, 1, 0, so (175, 95, 0), the nearest match to VGA brown (170, 85, 0).
    return Rgb{kCubeLevel[c / 36], kCubeLevel[c / 6 % 6], kCubeLevel[c % 6]};
  }
  // Entries 232..255 are greys, starting at 8 and rising in steps of 10.
  int v = 8 + (i - 232) * 10;
  return Rgb{v, v, v};
}

int Distance(Rgb a, Rgb b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// Perceived brightness, for choosing reverse video on a monochrome terminal.
int Luma(int pc) {
  Rgb c = kVga[pc & 15];
  return c.r * 30 + c.g * 59 + c.b * 11;
}

// Line-drawing letters for 0xB3..0xDA (double lines drawn single).
constexpr char kBoxLetters[] = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
static_assert(sizeof kBoxLetters == 0xDA - 0xB3 + 2);

}  // namespace

int Xterm256Of(int pc) {
  Rgb want = kVga[pc & 15];
  int best = 16, bestDist = 1 << 30;
  // Starts at 16 so the theme-set entries 0..15 are never chosen. The strict comparison keeps the
  // lowest index on a tie.
  for (int i = 16; i < 256; ++i) {
    int d = Distance(want, Xterm256Rgb(i));
    if (d < bestDist) {
      best = i;
      bestDist = d;
    }
  }
  return best;
}

// Swaps bits 0 and 2 and keeps bits 1 and 3: 1 gives 4, 6 gives 3, 12 gives 9.
int AnsiOf(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8); }

CellStyle StyleOf(uint8_t attr, ColourDepth depth) {
  int fg = attr & 0x0F, bg = attr >> 4;
  CellStyle s;
  switch (depth) {
    case ColourDepth::k256: {
      // Built once on first use, since the nearest-colour search scans 240 entries per colour.
      static const auto table = [] {
        struct T {
          int v[16];
        } t{};
        for (int i = 0; i < 16; ++i) t.v[i] = Xterm256Of(i);
        return t;
      }();
      s.fg = table.v[fg];
      s.bg = table.v[bg];
      break;
    }
    case ColourDepth::k16:
      s.fg = AnsiOf(fg);
      s.bg = AnsiOf(bg);
      break;
    case ColourDepth::k8:
      s.fg = AnsiOf(fg) & 7;
      s.bg = AnsiOf(bg) & 7;
      // Bold also where a bright background would otherwise swallow the text (7 on 15).
      s.bold = (fg & 8) != 0 || (s.fg == s.bg && fg != bg);
      break;
    case ColourDepth::kNone:
      // Equal colours would vanish without colour too, so the cell shows as blanks. A background
      // brighter than the text means reverse video.
      if (fg == bg) {
        s.hidden = true;
      } else if (Luma(bg) > Luma(fg)) {
        s.reverse = true;
      } else {
        s.bold = fg > 8;        // dark grey stays plain
        s.underline = fg == 1;  // the monochrome adapter's underline attribute
      }
      break;
  }
  return s;
}

Glyph GlyphOf(uint8_t c, bool utf8) {
  if (utf8) return Glyph{Cp437ToUnicode(c), false};
  if (Cp437IsBoxDrawing(c) && c >= 0xB3 && c <= 0xDA) return Glyph{char32_t(kBoxLetters[c - 0xB3]), true};
  switch (c) {
    case 0xB0: case 0xB1: case 0xB2: return Glyph{U'a', true};  // shades: checker board
    case 0xDB: return Glyph{U'0', true};                      // full block
    default: return Glyph{char32_t(uint8_t(Cp437ToAscii(c))), false};
  }
}

}  // namespace kit
