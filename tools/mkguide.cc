// Builds KESTRINL.HLP, the guide file, from one source per topic:
//   quorel_mkguide OUTPUT HELP-PAGE TOPIC1 .. TOPIC17
// Each source line becomes one 81-byte record (a length byte, then the text padded
// with zeros); the tool ends every topic with an "&&&" record, its end marker, and
// writes record 0, the index of the first record of each topic.
//
// Refused, naming file and line: a line over 80 characters, one wider than the viewer
// shows without wrapping, a character outside printable ASCII, an "&" (it would end the
// topic there), "<<<" (the printer drops such a line), a caret code that is not one, and
// a topic over 220 records.
#include <cstdio>
#include <string>
#include <vector>

#include "source_lines.hh"

namespace {

constexpr int kRecordSize = 81;
constexpr int kLineChars = 80;
constexpr int kViewerColumns = 73;  // the window is 74 wide; a full row would wrap
constexpr int kTopicRecords = 220;  // the viewer's buffer
constexpr int kSources = 18;        // the help page and 17 topics
constexpr const char* kEndMarker = "&&&";

// Checks one source line; returns an empty string or what is wrong.
std::string LineFault(const std::string& line) {
  if (int(line.size()) > kLineChars)
    return "line is " + std::to_string(line.size()) + " characters long, a record holds " + std::to_string(kLineChars);
  int visible = 0;
  bool heading = false, wholeLine = false;  // ^C and ^H take the rest of the line as it is
  for (size_t i = 0; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    std::string col = "column " + std::to_string(i + 1) + ": ";
    if (c < 0x20 || c > 0x7E) return col + "only printable ASCII is allowed";
    if (c == '&') return col + "\"&\" would end the topic here";
    if (c != '^') {
      ++visible;
      continue;
    }
    char code = i + 1 < line.size() ? line[i + 1] : '\0';
    bool atStart = i == 0;
    if (atStart && (code == 'C' || code == 'c')) heading = wholeLine = true;
    else if (atStart && (code == 'H' || code == 'h')) wholeLine = true;
    else if (std::string("TWFBRGM").find(code) == std::string::npos || code == '\0')
      return col + "\"^" + std::string(code ? 1 : 0, code) + "\" is no colour code here" +
             (code == 'C' || code == 'H' ? " (headings only at the start of a line)" : "");
    else if (wholeLine)
      return col + "a heading takes no further codes";
    ++i;
  }
  if (line.find("<<<") != std::string::npos) return "\"<<<\" would print as an empty line";
  int width = heading && visible < 70 ? (70 - visible) / 2 + visible : visible;
  if (width > kViewerColumns)
    return "shows " + std::to_string(width) + " columns wide, the viewer holds " + std::to_string(kViewerColumns);
  return {};
}

void AddRecord(std::vector<unsigned char>& out, const std::string& text) {
  out.push_back(static_cast<unsigned char>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  out.insert(out.end(), size_t(kLineChars) - text.size(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 + kSources) {
    std::fprintf(stderr, "usage: quorel_mkguide OUTPUT HELP-PAGE TOPIC1 .. TOPIC17 (%d sources)\n", kSources);
    return 2;
  }
  std::vector<unsigned char> bytes(kRecordSize, 0);
  int record = 1;
  for (int n = 0; n < kSources; ++n) {
    std::string path = argv[2 + n];
    std::vector<std::string> lines;
    if (!tools::ReadLines(path, lines)) {
      tools::Report({path, 0, "cannot read the file"});
      return 1;
    }
    if (int(lines.size()) + 1 > kTopicRecords) {
      tools::Report({path, kTopicRecords, "the topic holds " + std::to_string(lines.size()) +
                                              " lines and its end marker; at most " +
                                              std::to_string(kTopicRecords) + " records fit"});
      return 1;
    }
    bytes[size_t(2 * n)] = static_cast<unsigned char>(record & 0xFF);
    bytes[size_t(2 * n + 1)] = static_cast<unsigned char>(record >> 8);
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string fault = LineFault(lines[i]);
      if (!fault.empty()) {
        tools::Report({path, int(i + 1), fault});
        return 1;
      }
      AddRecord(bytes, lines[i]);
      ++record;
    }
    AddRecord(bytes, kEndMarker);
    ++record;
  }
  if (!tools::WriteFileAtomically(argv[1], bytes)) {
    std::fprintf(stderr, "quorel_mkguide: error: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
