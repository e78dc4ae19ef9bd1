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
  struct Case {
    uint8_t attr;
    ColourDepth depth;
    CellStyle style;
  };
  const Case cases[] = {
      {0x1E, ColourDepth::k256, {227, 19}},
      {0x9E, ColourDepth::k256, {227, 19, false, true}},    // blink: background from 3 bits
      {0xE1, ColourDepth::k256, {19, 130, false, true}},    // brown background under blink
      {0x1E, ColourDepth::k16, {11, 4}},
      {0x1E, ColourDepth::k8, {3, 4, true}},                // bright foreground as bold
      {0x46, ColourDepth::k8, {3, 1}},
      {0x07, ColourDepth::kNone, {}},
      {0x0F, ColourDepth::kNone, {-1, -1, true}},
      {0x70, ColourDepth::kNone, {-1, -1, false, false, true}},
      {0x30, ColourDepth::kNone, {-1, -1, false, false, true}},
      {0x1E, ColourDepth::kNone, {-1, -1, true}},
      {0x01, ColourDepth::kNone, {-1, -1, false, false, false, true}},
      {0x00, ColourDepth::kNone, {-1, -1, false, false, false, false, true}},
      {0xF0, ColourDepth::kNone, {-1, -1, false, true, true}},
  };
  for (const Case& c : cases) {
    CellStyle s = StyleOf(c.attr, c.depth);
    EXPECT_EQ(s, c.style) << "attr " << int(c.attr) << " depth " << int(c.depth) << ": fg " << s.fg << " bg " << s.bg
                          << " bold " << s.bold << " blink " << s.blink << " reverse " << s.reverse;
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
