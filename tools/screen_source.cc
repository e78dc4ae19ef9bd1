/*
 * Parses one screen source line by line through a small state machine. Legend lines map
 * one-character codes to attribute bytes. A text block and then a colour block, each of 25 fenced
 * rows, fill the same 4000-byte image: text rows write the even character bytes and colour rows
 * the odd attribute bytes of the same cells. ParserState carries the section, one row counter
 * reused by both blocks, the legend table and the first error. ParseScreenSource drives Step over
 * every line, then checks that the machine reached the final section.
 */
#include "screen_source.hh"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "kit/display/cp437.hh"
#include "utf8.hh"

namespace tools {
namespace {

enum class Section { kLegend, kText, kBetween, kColours, kAfter };

struct ParserState {
  Section section = Section::kLegend;
  int rows = 0;                   // rows read in the current block
  // The initialiser leaves this at 0, so ParseScreenSource fills it with -1 before the first line;
  // otherwise every code would count as already defined.
  std::array<int, 128> attr{};    // attribute of each legend code, -1 when undefined
  std::vector<unsigned char> image = std::vector<unsigned char>(kImageBytes, 0);
  std::string error;              // set by a step that fails
};

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

std::string CodePointName(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", unsigned(cp));
  return buf;
}

// "C = fg on bg"
bool LegendLine(ParserState& st, const std::string& line) {
  static const char* const kShape = "expected a legend line 'C = foreground on background' or 'text:'";
  // Cuts a trailing '#' comment, searching from one past the first visible character so that the
  // code character itself is never cut; Step has already skipped lines that start with '#'.
  std::string t = Trim(line.substr(0, line.find('#', line.find_first_not_of(" \t") + 1)));
  // The code may touch the '=': "v=14 on 1" leaves rest as "=14 on 1".
  std::string rest = t.size() > 1 ? Trim(t.substr(1)) : "";
  if (rest.empty() || rest[0] != '=') {
    st.error = kShape;
    return false;
  }
  unsigned char code = static_cast<unsigned char>(t[0]);
  if (code <= ' ' || code >= 0x7F) {
    st.error = "a colour code must be one printable ASCII character";
    return false;
  }
  std::istringstream words(rest.substr(1));
  std::string fg, on, bg, extra;
  words >> fg >> on >> bg;
  if (Lower(on) != "on" || bg.empty() || (words >> extra)) {
    st.error = kShape;
    return false;
  }
  int f = ParseColour(fg), b = ParseColour(bg);
  if (f < 0 || b < 0) {
    st.error = "unknown colour '" + (f < 0 ? fg : bg) + "' (use 0..15 or a PC colour name)";
    return false;
  }
  if (st.attr[code] >= 0) {
    st.error = std::string("colour code '") + char(code) + "' is defined twice";
    return false;
  }
  // The background goes in the high nibble, so "v = 14 on 1" stores 1*16+14 = 30.
  st.attr[code] = b * 16 + f;
  return true;
}

// Checks the fences and returns what lies between them.
bool Unfence(ParserState& st, const std::vector<char32_t>& cps, const char* what) {
  if (cps.size() < 2 || cps.front() != U'|' || cps.back() != U'|') {
    st.error = std::string("expected a ") + what + " row between '|' fences";
    return false;
  }
  // A full row is 80 cells plus two fences, 82 code points; st.rows+1 names the row within its own
  // block.
  if (cps.size() != kCols + 2) {
    st.error = std::string(what) + " row " + std::to_string(st.rows + 1) + " has " +
               std::to_string(cps.size() - 2) + " cells, expected " + std::to_string(kCols);
    return false;
  }
  return true;
}

bool TextRow(ParserState& st, const std::string& line) {
  std::vector<char32_t> cps;
  std::size_t bad = 0;
  if (!DecodeUtf8(line, cps, bad)) {
    st.error = "invalid UTF-8 at byte " + std::to_string(bad + 1);
    return false;
  }
  if (!Unfence(st, cps, "text")) return false;
  for (int col = 1; col <= kCols; ++col) {
    char32_t cp = cps[col];
    // Control characters are refused before the lookup; a negative result means the PC set has no
    // glyph for the code point.
    int byte = (cp < 0x20 || cp == 0x7F) ? -1 : kit::UnicodeToCp437(cp);
    if (byte < 0) {
      st.error = "column " + std::to_string(col) + ": " + CodePointName(cp) +
                 " has no glyph in the PC character set";
      return false;
    }
    // Character bytes sit at even offsets: row 1, column 1 gives (1*80+0)*2 = 160.
    st.image[(st.rows * kCols + col - 1) * 2] = static_cast<unsigned char>(byte);
  }
  ++st.rows;
  return true;
}

bool ColourRow(ParserState& st, const std::string& line) {
  std::vector<char32_t> cps;
  std::size_t bad = 0;
  if (!DecodeUtf8(line, cps, bad)) {
    st.error = "invalid UTF-8 at byte " + std::to_string(bad + 1);
    return false;
  }
  if (!Unfence(st, cps, "colour")) return false;
  for (int col = 1; col <= kCols; ++col) {
    char32_t code = cps[col];
    // The range test must come first because attr has only 128 entries; a space or control code is
    // never in the legend, since LegendLine refuses them.
    if (code >= 128 || st.attr[code] < 0) {
      st.error = "column " + std::to_string(col) + ": colour code '" +
                 (code < 128 ? std::string(1, char(code)) : CodePointName(code)) +
                 "' is not in the legend";
      return false;
    }
    // The attribute goes to the odd byte right after the same cell's character byte.
    st.image[(st.rows * kCols + col - 1) * 2 + 1] = static_cast<unsigned char>(st.attr[code]);
  }
  ++st.rows;
  return true;
}

// One line through the state machine.
bool Step(ParserState& st, const std::string& line) {
  switch (st.section) {
    case Section::kLegend:
      if (IsBlankOrComment(line)) return true;
      if (Trim(line) == "text:") {
        st.section = Section::kText;
        st.rows = 0;
        return true;
      }
      return LegendLine(st, line);
    // Inside a block every line counts as a row; blank lines and comments are not skipped here.
    case Section::kText:
      if (!TextRow(st, line)) return false;
      if (st.rows == kRows) st.section = Section::kBetween;
      return true;
    case Section::kBetween:
      if (IsBlankOrComment(line)) return true;
      if (Trim(line) == "colours:") {
        st.section = Section::kColours;
        st.rows = 0;
        return true;
      }
      st.error = "expected 'colours:' after the 25 text rows";
      return false;
    case Section::kColours:
      if (!ColourRow(st, line)) return false;
      if (st.rows == kRows) st.section = Section::kAfter;
      return true;
    case Section::kAfter:
      if (IsBlankOrComment(line)) return true;
      st.error = "unexpected line after the 25 colour rows";
      return false;
  }
  // Reached only for a section value outside the enum.
  return false;
}

}  // namespace

int ParseColour(const std::string& word) {
  static const char* const kNames[16] = {
      "black",    "blue",      "green",      "cyan",      "red",      "magenta",      "brown",  "lightgrey",
      "darkgrey", "lightblue", "lightgreen", "lightcyan", "lightred", "lightmagenta", "yellow", "white"};
  std::string w = Lower(word);
  // One or two digits are read as a number, so "7" gives 7 and "16" gives -1; longer digit strings
  // fall through to the name lookup and also give -1.
  if (!w.empty() && w.size() <= 2 && std::isdigit(static_cast<unsigned char>(w[0])) &&
      (w.size() == 1 || std::isdigit(static_cast<unsigned char>(w[1])))) {
    int n = std::stoi(w);
    return n <= 15 ? n : -1;
  }
  if (w == "lightgray") w = "lightgrey";
  if (w == "darkgray") w = "darkgrey";
  // A name's index is its palette number, so "yellow" gives 14.
  for (int i = 0; i < 16; ++i)
    if (w == kNames[i]) return i;
  return -1;
}

bool ParseScreenSource(const std::string& path, const std::vector<std::string>& lines,
                       std::vector<unsigned char>& image, SourceError& error) {
  ParserState st;
  st.attr.fill(-1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!Step(st, lines[i])) {
      error = {path, int(i + 1), st.error};
      return false;
    }
  }
  const char* missing = nullptr;
  switch (st.section) {
    case Section::kLegend: missing = "no 'text:' block"; break;
    case Section::kText: missing = "the text block has fewer than 25 rows"; break;
    case Section::kBetween: missing = "no 'colours:' block"; break;
    case Section::kColours: missing = "the colour block has fewer than 25 rows"; break;
    case Section::kAfter: break;
  }
  if (missing) {
    error = {path, int(lines.size()), std::string("file ends early: ") + missing};
    return false;
  }
  // The caller's image is written only when the whole source parsed.
  image = st.image;
  return true;
}

}  // namespace tools
