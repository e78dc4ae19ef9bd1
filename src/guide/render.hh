// Caret codes in guide lines: "^" and one code letter, neither shown. RenderLine draws a
// line at the cursor in the colours its codes ask for; PrintedText is the same line as
// plain text for the printer.
#pragma once

#include <string>
#include <string_view>

#include "kit/screen/screen.hh"

namespace guide {

// Colours of the guide's text.
constexpr uint8_t kText = kit::Attr(14, 0);     // yellow on black
constexpr uint8_t kHeading = kit::Attr(1, 7);   // blue on light grey

// Writes the line at the cursor of the current text window, without ending the row.
void RenderLine(kit::TextScreen& s, std::string_view line);
// The line without every "^" and the character after it; a line holding "&&&" or "<<<"
// prints as nothing.
std::string PrintedText(std::string_view line);

}  // namespace guide
