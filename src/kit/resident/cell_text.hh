// The characters a libvterm cell holds (base and combining ones), as UTF-8.
#pragma once

#include <vterm.h>

#include <string>

namespace kit::resident {

// Appends nothing for an empty cell or the right half of a wide character.
void AppendCellText(std::string& out, const VTermScreenCell& cell);

}  // namespace kit::resident
