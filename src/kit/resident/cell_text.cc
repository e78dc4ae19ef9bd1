/*
 * Appends the text of one libvterm screen cell to a string, encoding each of its code points as
 * UTF-8.
 */
#include "kit/resident/cell_text.hh"

#include <cstdint>

namespace kit::resident {

namespace {

// One code point becomes 1 to 4 bytes by its range, e.g. U+00E9 gives 0xC3 0xA9.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

}  // namespace

void AppendCellText(std::string& out, const VTermScreenCell& cell) {
  // A cell whose first char is all ones adds nothing.
  if (cell.chars[0] == uint32_t(-1)) return;
  // Stops at the first zero or after VTERM_MAX_CHARS_PER_CELL, appending the chars in order.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) AppendUtf8(out, cell.chars[i]);
}

}  // namespace kit::resident
