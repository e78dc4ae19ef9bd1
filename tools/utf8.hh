// A strict UTF-8 decoder for the screen sources: overlong forms, surrogates and
// stray bytes are faults, never guessed at.
#pragma once

#include <string>
#include <vector>

namespace tools {

// Decodes text into code points. On a fault returns false and sets badByte to the
// 0-based offset of the offending byte.
inline bool DecodeUtf8(const std::string& text, std::vector<char32_t>& out, std::size_t& badByte) {
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      cp = b & 0x07;
    } else {
      badByte = i;
      return false;
    }
    if (i + extra >= text.size()) {  // the sequence runs past the end
      badByte = i;
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      unsigned char c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) {
        badByte = i + k;
        return false;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      badByte = i;
      return false;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return true;
}

}  // namespace tools
