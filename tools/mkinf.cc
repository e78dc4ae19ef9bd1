// Builds QUOREL.INF, the file of eleven 80x25 screen images, from their readable
// sources: quorel_mkinf OUTPUT 01-title.txt 02-....txt ... 11-....txt
// Each source's name starts with its record number, so a missing or misplaced
// screen is caught here rather than shown in the wrong place.
#include <cstdio>
#include <string>
#include <vector>

#include "screen_source.hh"
#include "source_lines.hh"

namespace {

constexpr int kRecords = 11;

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool NumberedAs(const std::string& path, int record) {
  char want[8];
  std::snprintf(want, sizeof want, "%02d-", record);
  return BaseName(path).rfind(want, 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quorel_mkinf OUTPUT SOURCE...\n");
    return 2;
  }
  std::vector<std::string> sources(argv + 2, argv + argc);
  if (int(sources.size()) != kRecords) {
    std::fprintf(stderr, "quorel_mkinf: error: %zu screen sources given, expected %d\n", sources.size(), kRecords);
    return 1;
  }
  std::vector<unsigned char> file;
  for (int i = 0; i < kRecords; ++i) {
    const std::string& path = sources[i];
    if (!NumberedAs(path, i + 1)) {
      tools::Report({path, 0, "record " + std::to_string(i + 1) + " must come from a file named " +
                                  (i + 1 < 10 ? "0" : "") + std::to_string(i + 1) + "-*.txt"});
      return 1;
    }
    std::vector<std::string> lines;
    if (!tools::ReadLines(path, lines)) {
      tools::Report({path, 0, "cannot read the file"});
      return 1;
    }
    std::vector<unsigned char> image;
    tools::SourceError error;
    if (!tools::ParseScreenSource(path, lines, image, error)) {
      tools::Report(error);
      return 1;
    }
    file.insert(file.end(), image.begin(), image.end());
  }
  if (!tools::WriteFileAtomically(argv[1], file)) {
    std::fprintf(stderr, "quorel_mkinf: error: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
