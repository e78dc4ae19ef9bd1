// KESTRINL.HLP: the shipped guide file holds the 17 topics and the help page, each
// opening with its heading; the tool refuses a faulty topic source with its file and line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode, so no byte is translated. A file that cannot be opened
// gives an empty string, and the size checks below then fail on it.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorted by name so the command lines built below pass the sources in a fixed order, and position
// 5 always names the same source.
std::vector<fs::path> GuideSources() {
  std::vector<fs::path> sources;
  for (const auto& e : fs::directory_iterator(fs::path(QUOREL_SOURCE_DIR) / "data/guide")) sources.push_back(e.path());
  std::sort(sources.begin(), sources.end());
  return sources;
}

TEST(GuideData, ShippedFileHoldsEveryTopicUnderItsHeading) {
  const std::string bytes = ReadText(fs::path(QUOREL_BUILD_SHARE) / "KESTRINL.HLP");
  // The file is a run of 81-byte records, each a length byte followed by 80 text bytes, so any
  // other size means a record was cut short.
  ASSERT_EQ(bytes.size() % 81, 0u);
  const int records = int(bytes.size() / 81);
  // One index entry is checked per source, so the count of sources fixes the count of entries
  // checked.
  ASSERT_EQ(GuideSources().size(), 18u);
  auto text = [&](int record) {
    // Record r starts at byte r*81. Its first byte is the text length and the text follows. For
    // example, record 3 with length byte 5 gives bytes 244 to 248.
    return bytes.substr(size_t(record) * 81 + 1, uint8_t(bytes[size_t(record) * 81]));
  };
  for (int n = 0; n < 18; ++n) {
    // Entry n of the index is a little-endian 16-bit record number at bytes 2n and 2n+1. For
    // example, the bytes 0x05 and 0x01 give record 261.
    int first = uint8_t(bytes[size_t(2 * n)]) | uint8_t(bytes[size_t(2 * n + 1)]) << 8;
    // Record 0 holds the index itself, so a topic can start no earlier than record 1.
    ASSERT_GT(first, 0) << n;
    ASSERT_LT(first, records) << n;
    EXPECT_EQ(text(first).substr(0, 2), "^C") << "topic " << n;
    // Scans forward to the first record that holds an '&'. That record ends the topic and must
    // read exactly "&&&".
    int end = first;
    while (end < records && text(end).find('&') == std::string::npos) ++end;
    EXPECT_EQ(text(end), "&&&") << "topic " << n;
    // Counting both the heading record and the end record, each topic spans at most 220 records.
    EXPECT_LE(end - first + 1, 220) << "topic " << n;
  }
}

TEST(GuideData, FaultySourceIsRefusedWithFileAndLine) {
  char pattern[] = "/tmp/quorel-guide-XXXXXX";
  // mkdtemp replaces the six X's in place and creates the directory, so pattern then names it.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  struct Fault {
    const char* what;
    std::string line;
    const char* message;
  } faults[] = {
      {"over 80 characters", std::string(81, 'x'), "81 characters long"},
      {"wider than the viewer", std::string(74, 'x'), "74 columns wide"},
      {"unknown code", "a ^x code", "\"^x\" is no colour code"},
      {"lower-case colour", "a ^w code", "\"^w\" is no colour code"},
      {"heading inside a line", "text ^Cheading", "headings only at the start"},
      {"code in a heading", "^CHead ^Wing", "a heading takes no further codes"},
      {"an ampersand", "this & that", "would end the topic"},
      {"a print marker", "<<< x >>>", "would print as an empty line"},
      {"a tab", "a\tb", "printable ASCII"},
  };
  const std::vector<fs::path> sources = GuideSources();
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    // The faulty file takes the place of the sixth sorted source, so the other seventeen stay the
    // shipped ones and only one file can be blamed.
    const fs::path victim = dir / "05.txt";
    std::string cmd = std::string(QUOREL_BUILD_DIR) + "/tools/quorel_mkguide " + (dir / "OUT").string();
    for (size_t i = 0; i < sources.size(); ++i) cmd += " " + (i == 5 ? victim : sources[i]).string();
    cmd += " 2>" + (dir / "errors").string();
    // The bad line is the fourth, after a heading, a blank line and a good line, which is why the
    // error must name ":4:".
    std::ofstream(victim) << "^CTitle\n\nfine\n" << f.line << "\n";
    int status = std::system(cmd.c_str());
    // std::system returns a wait status, so it is decoded first. A run ended by a signal counts as
    // -1 and fails the check.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    std::string errors = ReadText(dir / "errors");
    EXPECT_NE(errors.find(victim.string() + ":4: error:"), std::string::npos) << errors;
    EXPECT_NE(errors.find(f.message), std::string::npos) << errors;
    // A refused run must leave no output file, not even a partial one.
    EXPECT_FALSE(fs::exists(dir / "OUT"));
  }
  {
    std::ofstream out(dir / "05.txt");
    // Two hundred and twenty plain lines make a source that the tool must refuse with its
    // record-limit message.
    for (int i = 0; i < 220; ++i) out << "line\n";
  }
  std::string cmd = std::string(QUOREL_BUILD_DIR) + "/tools/quorel_mkguide " + (dir / "OUT").string();
  for (size_t i = 0; i < sources.size(); ++i) cmd += " " + (i == 5 ? dir / "05.txt" : sources[i]).string();
  cmd += " 2>" + (dir / "errors").string();
  // Here only a nonzero status is required, not exactly 1.
  EXPECT_NE(std::system(cmd.c_str()), 0);
  EXPECT_NE(ReadText(dir / "errors").find("at most 220 records"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
