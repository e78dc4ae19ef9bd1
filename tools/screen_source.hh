// The readable source of one 80x25 screen image.
//
//   # comments and blank lines may appear anywhere outside the two row blocks
//   F = white on blue  # frame one legend line per colour code: a single
//   v = 14 on 1                character (not '#'), then foreground on
//                              background (PC palette names or numbers 0..15)
//   text:
//   |...80 glyphs...|          25 rows of UTF-8 text between '|' fences; every
//                              glyph must exist in the PC character set
//   colours:
//   |...80 codes...|           25 rows of colour codes, one per cell
//
// The fences keep trailing blanks visible and safe from editors.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "source_lines.hh"

namespace tools {

constexpr int kCols = 80;
constexpr int kRows = 25;
constexpr int kImageBytes = kCols * kRows * 2;

// Turns the lines of a source into the 4000-byte image (character byte, then
// attribute byte, row by row). Returns false with the first fault in error.
bool ParseScreenSource(const std::string& path, const std::vector<std::string>& lines,
                       std::vector<unsigned char>& image, SourceError& error);

// A colour given by name ("lightgrey") or number ("7"); -1 when it is neither.
int ParseColour(const std::string& word);

}  // namespace tools
