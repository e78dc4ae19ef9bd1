// The PC character set (code page 437): every byte of the screen model is one of
// its glyphs. These lookups let the display draw them as Unicode or plain ASCII,
// the keyboard turn typed characters back into bytes, and the data tools turn
// readable UTF-8 sources into screen bytes.
#pragma once

#include <cstdint>

namespace kit {

// The glyph a PC screen shows for a byte. 0x00 shows as a blank; 0x01..0x1F and
// 0x7F are the PC's picture glyphs (U+263A ...), never control characters.
char32_t Cp437ToUnicode(uint8_t c);

// The byte whose glyph is u, or -1 when the PC set has none. ASCII (below 0x80)
// maps to itself; a few look-alike code points (Greek beta, micro, ohm) map too.
int UnicodeToCp437(char32_t u);

// The nearest plain ASCII character for a byte, for terminals without Unicode:
// box drawing becomes + - |, blocks #, accented letters their base letter,
// anything else without a sensible stand-in '?'.
char Cp437ToAscii(uint8_t c);

// True for the single- and double-line box drawing glyphs (0xB3..0xDA).
bool Cp437IsBoxDrawing(uint8_t c);

}  // namespace kit
