// The CP437 table: the glyphs the display draws, the bytes typed keys and data
// sources become, and the ASCII stand-ins for plain terminals.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "kit/display/cp437.hh"

namespace {

// A CP437 byte paired with the Unicode glyph expected to map to it in both directions.
struct GlyphCase {
  uint8_t byte;
  char32_t glyph;
};

TEST(Cp437, KnownGlyphsRoundTrip) {
  const GlyphCase cases[] = {
      {0xC9, U'\u2554'}, {0x01, U'\u263A'}, {0xB0, U'\u2591'}, {0xE1, U'\u00DF'}, {0x7F, U'\u2302'},
      {'A', U'A'},       {0xCD, U'\u2550'}, {0xDB, U'\u2588'}, {0x1B, U'\u2190'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kit::Cp437ToUnicode(c.byte), c.glyph) << "byte " << int(c.byte);
    EXPECT_EQ(kit::UnicodeToCp437(c.glyph), c.byte) << "glyph " << uint32_t(c.glyph);
  }
}

TEST(Cp437, EveryByteHasItsOwnGlyph) {
  // Byte 0 is the only byte that shows as a plain space, so the loop starts at 1, and a space must
  // map back to 0x20 rather than to 0.
  EXPECT_EQ(kit::Cp437ToUnicode(0x00), U' ');  // NUL shows as a blank
  for (int b = 1; b < 256; ++b) {
    char32_t g = kit::Cp437ToUnicode(uint8_t(b));
    // Control bytes and 0x7F must map to a picture at or above U+00A0, not to a control code.
    if (b < 0x20 || b == 0x7F) {
      EXPECT_GE(uint32_t(g), 0xA0u) << "control byte " << b << " must be a picture";
    }
    // Mapping each glyph back must return its own byte, so bytes 1 to 255 all have different
    // glyphs.
    EXPECT_EQ(kit::UnicodeToCp437(g), b) << "byte " << b;
  }
}

TEST(Cp437, AsciiMapsToItselfAndForeignGlyphsAreRefused) {
  for (char32_t u = 0; u < 0x80; ++u) EXPECT_EQ(kit::UnicodeToCp437(u), int(u));
  for (char32_t u : {U'\u20AC', U'\u4E00', U'\u00C0', U'\u2603', char32_t(0x1F600)})
    EXPECT_EQ(kit::UnicodeToCp437(u), -1) << uint32_t(u);
  // 0xE1 maps forward to U+00DF, yet beta is also accepted for it, so the reverse mapping takes
  // more than one code point per byte.
  EXPECT_EQ(kit::UnicodeToCp437(U'\u03B2'), 0xE1);  // Greek beta reads as the sharp s glyph
}

TEST(Cp437, AsciiStandInsArePrintable) {
  const std::pair<uint8_t, char> cases[] = {
      {0xC9, '+'}, {0xCD, '-'}, {0xBA, '|'}, {0xC4, '-'}, {0xB3, '|'}, {0xC5, '+'}, {0xB0, '#'},
      {0xDB, '#'}, {0xDF, '#'}, {0x82, 'e'}, {0x9A, 'U'}, {0xA4, 'n'}, {0x80, 'C'}, {'A', 'A'},
      {0x00, ' '}, {0x1A, '>'}, {0xE3, '?'}, {0xFF, ' '},
  };
  for (auto [byte, ascii] : cases) EXPECT_EQ(kit::Cp437ToAscii(byte), ascii) << "byte " << int(byte);
  for (int b = 0; b < 256; ++b) {
    char a = kit::Cp437ToAscii(uint8_t(b));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "byte " << b;
  }
}

TEST(Cp437, BoxDrawingRange) {
  for (int b = 0; b < 256; ++b) {
    // Box drawing covers exactly 0xB3 to 0xDA inclusive, and each of those bytes stands in as '+',
    // '-' or '|'.
    bool box = b >= 0xB3 && b <= 0xDA;
    EXPECT_EQ(kit::Cp437IsBoxDrawing(uint8_t(b)), box) << "byte " << b;
    if (box) {
      EXPECT_NE(std::string("+-|").find(kit::Cp437ToAscii(uint8_t(b))), std::string::npos) << "byte " << b;
    }
  }
}

}  // namespace
