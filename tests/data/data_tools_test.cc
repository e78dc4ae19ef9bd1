// The build-time tools refuse a faulty source with its file and line, so a broken
// screen or help page stops the build instead of shipping.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A missing file reads as an empty string.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// getline drops each '\n'; a trailing newline adds no empty line, and a last line without one is
// still kept.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void WriteLines(const fs::path& p, const std::vector<std::string>& lines) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  for (const auto& l : lines) out << l << '\n';
}

// Returns the index of the first line that matches exactly, or -1 if none does.
int IndexOf(const std::vector<std::string>& lines, const std::string& want) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == want) return int(i);
  return -1;
}

struct RunResult {
  int exitCode;
  std::string errors;
};

class DataTools : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, giving each test its own directory.
    char pattern[] = "/tmp/quorel-data-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The sources are copied so tests can alter them. Sorted by name, they come in the order the
    // tool needs, which the swap test relies on.
    for (const auto& e : fs::directory_iterator(fs::path(QUOREL_SOURCE_DIR) / "data/screens"))
      if (e.path().extension() == ".txt") screens_.push_back(e.path().filename().string());
    std::sort(screens_.begin(), screens_.end());
    for (const auto& name : screens_) fs::copy_file(fs::path(QUOREL_SOURCE_DIR) / "data/screens" / name, dir_ / name);
    fs::copy_file(fs::path(QUOREL_SOURCE_DIR) / "data/help.txt", dir_ / "help.txt");
  }
  void TearDown() override { fs::remove_all(dir_); }

  RunResult Run(const std::string& tool, const std::vector<std::string>& args) {
    std::string cmd = std::string(QUOREL_BUILD_DIR) + "/tools/" + tool;
    // Each argument is wrapped in single quotes for the shell, and stderr goes to a file that is
    // read back as errors.
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " 2>'" + (dir_ / "errors").string() + "'";
    int status = std::system(cmd.c_str());
    // A tool that ends abnormally reports -1, which every failure check accepts as non-zero.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(dir_ / "errors")};
  }
  RunResult MakeInf() {
    // The output path comes first, followed by the sources in record order.
    std::vector<std::string> args = {(dir_ / "OUT.INF").string()};
    for (const auto& name : screens_) args.push_back((dir_ / name).string());
    return Run("quorel_mkinf", args);
  }
  RunResult MakeHlp() { return Run("quorel_mkhlp", {(dir_ / "OUT.HLP").string(), (dir_ / "help.txt").string()}); }

  fs::path dir_;
  std::vector<std::string> screens_;
};

TEST_F(DataTools, SourcesRebuildTheShippedFiles) {
  ASSERT_EQ(screens_.size(), 11u);
  RunResult inf = MakeInf();
  ASSERT_EQ(inf.exitCode, 0) << inf.errors;
  EXPECT_EQ(ReadText(dir_ / "OUT.INF"), ReadText(fs::path(QUOREL_BUILD_SHARE) / "QUOREL.INF"));
  RunResult hlp = MakeHlp();
  ASSERT_EQ(hlp.exitCode, 0) << hlp.errors;
  EXPECT_EQ(ReadText(dir_ / "OUT.HLP"), ReadText(fs::path(QUOREL_BUILD_SHARE) / "QUOREL.HLP"));
}

TEST_F(DataTools, FaultyScreenSourceIsRefusedWithItsLine) {
  const std::string victim = screens_.at(4);
  const std::vector<std::string> original = SplitLines(ReadText(dir_ / victim));
  const int text = IndexOf(original, "text:");
  const int colours = IndexOf(original, "colours:");
  ASSERT_GT(text, 0);
  ASSERT_GT(colours, text);

  struct Fault {
    const char* what;
    int line;  // 0-based index of the line changed
    std::string replacement;
    bool remove;
    const char* message;
  };
  // Each fault names a 0-based line and either a replacement or a removal. Rows are 80 cells
  // between '|' fences. text - 1 is the line just before "text:", which receives a legend entry
  // with an unknown colour.
  const Fault faults[] = {
      {"short text row", text + 3, "|" + std::string(79, ' ') + "|", false, "has 79 cells, expected 80"},
      {"long colour row", colours + 1, "|" + std::string(81, 'b') + "|", false, "has 81 cells, expected 80"},
      {"glyph outside CP437", text + 10, "|\u20AC" + std::string(79, ' ') + "|", false, "U+20AC"},
      {"unfenced row", text + 25, std::string(80, ' '), false, "between '|' fences"},
      {"colour code not in legend", colours + 7, "|" + std::string(80, 'Z') + "|", false, "'Z' is not in the legend"},
      {"unknown colour name", text - 1, "Z = purple on blue", false, "unknown colour 'purple'"},
      {"missing colour row", colours + 25, "", true, "fewer than 25 rows"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    std::vector<std::string> lines = original;
    if (f.remove)
      lines.erase(lines.begin() + f.line);
    else
      lines[f.line] = f.replacement;
    WriteLines(dir_ / victim, lines);
    // Removing the old output first means the later check proves the failed run wrote no OUT.INF.
    fs::remove(dir_ / "OUT.INF");

    RunResult r = MakeInf();
    EXPECT_NE(r.exitCode, 0);
    EXPECT_FALSE(fs::exists(dir_ / "OUT.INF"));
    EXPECT_NE(r.errors.find(f.message), std::string::npos) << r.errors;
    // A removed line has no line of its own to report, so only replaced lines are checked for
    // file:line, with f.line + 1 as the 1-based number.
    if (!f.remove) {
      EXPECT_NE(r.errors.find(victim + ":" + std::to_string(f.line + 1) + ":"), std::string::npos) << r.errors;
    }
  }
}

TEST_F(DataTools, ScreensMustComeInRecordOrder) {
  // Swapping the third and fourth sources must be reported at record 3. Dropping the last source
  // must then be reported as a count mismatch.
  std::swap(screens_[2], screens_[3]);
  RunResult r = MakeInf();
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.errors.find("record 3"), std::string::npos) << r.errors;
  screens_.pop_back();
  r = MakeInf();
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.errors.find("10 screen sources given, expected 11"), std::string::npos) << r.errors;
}

TEST_F(DataTools, FaultyHelpSourceIsRefused) {
  const std::vector<std::string> original = SplitLines(ReadText(dir_ / "help.txt"));
  int first = 0;  // the first help line, after the header comments
  while (original.at(first).rfind("#", 0) == 0) ++first;

  struct Fault {
    const char* what;
    std::vector<std::string> lines;
    const char* message;
  };
  // Four copies of the source, each given one fault.
  std::vector<std::string> tooLong = original, extra = original, accented = original, shifted = original;
  // 77 characters is one more than the 76-character record.
  tooLong[first + 2] = std::string(77, 'x');
  extra.insert(extra.begin() + first + 1, "one line too many");
  // é encoded as two UTF-8 bytes, which are outside printable ASCII.
  accented[first] = " caf\xC3\xA9";
  shifted.erase(shifted.begin() + first);  // page 1's marker now comes one record early
  // Inserting or removing a line moves page 1's marker off the 14-record boundary, so both errors
  // say it should start at record 14.
  const Fault faults[] = {
      {"line of 77 characters", tooLong, "line is 77 characters"},
      {"71 records", extra, "should start at record 14"},
      {"non-ASCII text", accented, "only printable ASCII"},
      {"69 records", shifted, "should start at record 14"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    WriteLines(dir_ / "help.txt", f.lines);
    RunResult r = MakeHlp();
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.errors.find(f.message), std::string::npos) << r.errors;
  }
  WriteLines(dir_ / "help.txt", tooLong);
  RunResult r = MakeHlp();
  // The changed line has 0-based index first + 2, so the report must name it as line first + 3.
  EXPECT_NE(r.errors.find("help.txt:" + std::to_string(first + 3) + ": error:"), std::string::npos) << r.errors;
}

}  // namespace
