// Builds QUOREL.HLP, the help pages: 70 records of exactly 76 characters, no line
// ends, 14 records to a page. quorel_mkhlp OUTPUT help.txt
//
// The source has one line per record; shorter lines are padded with blanks. A line
// whose first character is '#' is a comment, and a comment "# page N ..." checks that
// the next record is the first of page N, so a page that gained or lost a line is
// caught where it happened.
#include <cstdio>
#include <string>
#include <vector>

#include "source_lines.hh"

namespace {

constexpr int kRecordChars = 76;
constexpr int kPageRecords = 14;
constexpr int kRecords = 70;

struct HelpState {
  std::vector<unsigned char> bytes;
  int records = 0;
  std::string error;
};

// "# page N": returns N, or -1 for any other comment.
int PageMarker(const std::string& comment) {
  int page = -1;
  return std::sscanf(comment.c_str(), "# page %d", &page) == 1 ? page : -1;
}

bool Step(HelpState& st, const std::string& line) {
  if (!line.empty() && line[0] == '#') {
    int page = PageMarker(line);
    if (page >= 0 && st.records != page * kPageRecords) {
      st.error = "page " + std::to_string(page) + " should start at record " +
                 std::to_string(page * kPageRecords) + " but starts at record " + std::to_string(st.records);
      return false;
    }
    return true;
  }
  if (int(line.size()) > kRecordChars) {
    st.error = "line is " + std::to_string(line.size()) + " characters long, at most " +
               std::to_string(kRecordChars) + " fit in a record";
    return false;
  }
  for (std::size_t i = 0; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c > 0x7E) {
      st.error = "column " + std::to_string(i + 1) + ": only printable ASCII is allowed";
      return false;
    }
  }
  std::string record = line + std::string(kRecordChars - line.size(), ' ');
  st.bytes.insert(st.bytes.end(), record.begin(), record.end());
  ++st.records;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quorel_mkhlp OUTPUT SOURCE\n");
    return 2;
  }
  std::string path = argv[2];
  std::vector<std::string> lines;
  if (!tools::ReadLines(path, lines)) {
    tools::Report({path, 0, "cannot read the file"});
    return 1;
  }
  HelpState st;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!Step(st, lines[i])) {
      tools::Report({path, int(i + 1), st.error});
      return 1;
    }
  }
  if (st.records != kRecords) {
    tools::Report({path, 0, "holds " + std::to_string(st.records) + " help lines, expected exactly " +
                                std::to_string(kRecords) + " (5 pages of 14)"});
    return 1;
  }
  if (!tools::WriteFileAtomically(argv[1], st.bytes)) {
    std::fprintf(stderr, "quorel_mkhlp: error: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
