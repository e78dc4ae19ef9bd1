#include "kit/display/colour_map.hh"

#include <gtest/gtest.h>

namespace kit {
namespace {

TEST(ColourMap, VgaPaletteOn256Colours) {
  // Nearest cube or grey entries: brown is 130 (not dark yellow), light grey and dark grey from the ramp.
  const int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(Xterm256Of(pc), expected[pc]) << "PC colour " << pc;
}

TEST(ColourMap, PcOrderIsBgrAnsiIsRgb) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(AnsiOf(pc), expected[pc]) << "PC colour " << pc;
}

TEST(ColourMap, StylesByDepth) {
  using D = ColourDepth;
  struct Case {
    uint8_t attr;
    ColourDepth depth;
    CellStyle style;
  };
  // Bit 7 never blinks: it is the bright half of the background.
  const Case cases[] = {
      {0x1E, D::k256, {.fg = 227, .bg = 19}},
      {0xF0, D::k256, {.fg = 16, .bg = 231}},  // the selection bar: black on bright white
      {0x9E, D::k256, {.fg = 227, .bg = 63}},  // yellow on bright blue
      {0xE1, D::k256, {.fg = 19, .bg = 227}},  // blue on yellow, not on brown
      {0x61, D::k256, {.fg = 19, .bg = 130}},  // brown stays brown without the bit
      {0x1E, D::k16, {.fg = 11, .bg = 4}},
      {0xF0, D::k16, {.fg = 0, .bg = 15}},
      {0xC7, D::k16, {.fg = 7, .bg = 9}},      // bright red background is ANSI 9
      {0x1E, D::k8, {.fg = 3, .bg = 4, .bold = true}},  // bright foreground as bold
      {0x46, D::k8, {.fg = 3, .bg = 1}},
      {0xF0, D::k8, {.fg = 0, .bg = 7}},       // bright background as its plain colour
      {0x9E, D::k8, {.fg = 3, .bg = 4, .bold = true}},
      {0xF7, D::k8, {.fg = 7, .bg = 7, .bold = true}},  // 7 on 15 stays readable
      {0x07, D::kNone, {}},
      {0x0F, D::kNone, {.bold = true}},
      {0x70, D::kNone, {.reverse = true}},
      {0xF0, D::kNone, {.reverse = true}},
      {0x30, D::kNone, {.reverse = true}},
      {0x1E, D::kNone, {.bold = true}},
      {0x01, D::kNone, {.underline = true}},
      {0x00, D::kNone, {.hidden = true}},
      {0xFF, D::kNone, {.hidden = true}},
      {0x8F, D::kNone, {.bold = true}},        // white on dark grey: the lighter one is the text
  };
  for (const Case& c : cases) {
    CellStyle s = StyleOf(c.attr, c.depth);
    EXPECT_EQ(s, c.style) << "attr " << int(c.attr) << " depth " << int(c.depth) << ": fg " << s.fg << " bg " << s.bg
                          << " bold " << s.bold << " reverse " << s.reverse << " underline " << s.underline
                          << " hidden " << s.hidden;
  }
}

TEST(ColourMap, Glyphs) {
  struct Case {
    uint8_t c;
    bool utf8;
    Glyph glyph;
  };
  const Case cases[] = {
      {0x01, true, {U'\u263A', false}}, {0x1F, true, {U'\u25BC', false}}, {0xC9, true, {U'\u2554', false}},
      {0xDB, true, {U'\u2588', false}}, {'A', true, {U'A', false}},       {0xC9, false, {U'l', true}},
      {0xBB, false, {U'k', true}},      {0xBA, false, {U'x', true}},      {0xCD, false, {U'q', true}},
      {0xC5, false, {U'n', true}},      {0xB2, false, {U'a', true}},      {0x82, false, {U'e', false}},
      {'A', false, {U'A', false}},
  };
  for (const Case& c : cases) {
    Glyph g = GlyphOf(c.c, c.utf8);
    EXPECT_EQ(uint32_t(g.ch), uint32_t(c.glyph.ch)) << "byte " << int(c.c) << " utf8 " << c.utf8;
    EXPECT_EQ(g.altCharset, c.glyph.altCharset) << "byte " << int(c.c);
  }
}

}  // namespace
}  // namespace kit
