// A line is taken apart at its carets from left to right: the text before a caret, then
// the code and what follows it as a line of its own. A heading or a light cyan line
// takes the rest of the line as it is; an unknown code ends the line there.
#include "guide/render.hh"

namespace guide {

namespace {

// Colour of a code letter (upper case only), or -1. 0x8F is white with the blink bit.
int CodeColour(char c) {
  switch (c) {
    case 'T': case 'G': return 14;
    case 'W': return 15;
    case 'F': return 0x8F;
    case 'B': return 11;
    case 'R': return 12;
    case 'M': return 5;
    default: return -1;
  }
}

// As a text colour is set on a PC: the background kept, the blink bit from the colour.
void SetColour(kit::TextScreen& s, int colour) { s.SetTextAttr(uint8_t((s.TextAttr() & 0x70) | (colour & 0x8F))); }

}  // namespace

void RenderLine(kit::TextScreen& s, std::string_view line) {
  size_t pos = line.find('^');
  if (pos == std::string_view::npos) {
    s.SetTextAttr(kText);
    s.PutText(line);
    return;
  }
  for (;;) {  // line[pos] is its first caret
    if (pos + 1 >= line.size()) return;
    char c = line[pos + 1];
    if (c == 'C' || c == 'c') {
      std::string_view rest = line.substr(2);
      int pad = (70 - int(rest.size())) / 2;
      if (pad > 0) s.PutText(std::string(size_t(pad), ' '));
      s.SetTextAttr(kHeading);
      s.PutText(rest);
      s.SetTextAttr(kText);
      return;
    }
    if (c == 'H' || c == 'h') {
      SetColour(s, 11);
      s.PutText(line.substr(2));
      return;
    }
    int colour = CodeColour(c);
    if (colour < 0) return;
    SetColour(s, colour);
    if (pos == 0) {
      std::string_view rest = line.substr(2);
      size_t next = rest.find('^');
      s.PutText(rest.substr(0, next));
      if (next == std::string_view::npos) return;
      line = rest.substr(next);
    } else {
      SetColour(s, 14);
      s.PutText(line.substr(0, pos));
      line = line.substr(pos);
    }
    pos = 0;
  }
}

std::string PrintedText(std::string_view line) {
  if (line.find("&&&") != std::string_view::npos || line.find("<<<") != std::string_view::npos) return {};
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '^') {
      ++i;
      continue;
    }
    out += line[i];
  }
  return out;
}

}  // namespace guide
