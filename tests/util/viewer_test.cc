/*
 * Tests the file viewer. Each case writes a file, queues its name and keys, and runs ViewFile. It
 * then reads the text window, rows 12 to 24 from column 4, out of the screen caught before a key.
 * The kit::dos fault hook removes a file between its lookup and its open.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "kit/files/dosfs.hh"
#include "util/viewer.hh"
#include "util_fixture.hh"

using namespace quorel;
using namespace util_test;

namespace {

// Counts this process's open descriptors through /proc/self/fd, so a file left open after the
// viewer shows as one more.
int OpenDescriptors() {
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) (void)e, ++n;
  return n;
}

// The text window's rows as text, trailing blanks dropped.
std::vector<std::string> Lines(const Screen& s) {
  std::vector<std::string> out;
  for (int r = 12; r <= 24; ++r) {
    std::string t = s.Text(4, r, 74);
    out.push_back(t.substr(0, t.find_last_not_of(' ') + 1));
  }
  return out;
}

}  // namespace

TEST_F(UtilTest, ViewerShowsLinesAndWraps) {
  struct Case {
    std::string bytes;
    std::vector<std::string> rows;  // first rows of the window
  };
  // CR LF, LF and a lone CR each end a line, and a final LF opens an empty row. A row holds 73
  // cells, so 100 bytes wrap as 73 + 27.
  const Case cases[] = {
      {"one\r\ntwo\r\n\r\nfour", {"one", "two", "", "four"}},
      {"one\ntwo\n\nfour\n", {"one", "two", "", "four", ""}},
      {"mac\rends", {"mac", "ends"}},
      {std::string(100, 'a') + "\r\nz", {std::string(73, 'a'), std::string(27, 'a'), "z"}},
      {"t\tb\x07" "e\x1b[2Jx", {"t b e [2Jx"}},  // control bytes are blanks and never act
  };
  for (const Case& c : cases) {
    h.dir.Write("T.TXT", c.bytes);
    int end = (Line("t.txt"), Keys({kEsc}));
    size_t tones = h.ToneCount();
    ViewFile(app);
    std::vector<std::string> got = Lines(Before(end));
    // Cut to the expected count so only the first rows are compared.
    got.resize(c.rows.size());
    EXPECT_EQ(got, c.rows) << c.bytes;
    // The tone count is unchanged, so BEL (0x07) sounds nothing.
    EXPECT_EQ(h.ToneCount(), tones);
  }
}

TEST_F(UtilTest, ViewerBytesAboveAsciiAreCells) {
  std::string all;
  for (int c = 128; c < 256; ++c) all.push_back(char(c));
  h.dir.Write("BIN.DAT", all);
  int end = (Line("bin.dat"), Keys({kEsc}));
  ViewFile(app);
  EXPECT_EQ(Before(end).Text(4, 12, 73), all.substr(0, 73));
  // The 128 bytes fill 73 cells of row 12 and the last 128 - 73 = 55 cells of row 13.
  EXPECT_EQ(Before(end).Text(4, 13, 55), all.substr(73));
}

TEST_F(UtilTest, ViewerPausesEveryPageAndEscClosesTheFile) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "L" + std::to_string(i) + "\r\n";
  h.dir.Write("pages.txt", text);
  int fds = OpenDescriptors();
  Line("PAGES.TXT");
  int space = Keys({kit::Plain(' ')});
  int esc = Keys({kEsc});
  ViewFile(app);
  // A page is 13 rows: Space turns from L1–L13 to L14–L26.
  std::vector<std::string> page1 = Lines(Before(space));
  EXPECT_EQ(page1.front(), "L1");
  EXPECT_EQ(page1.back(), "L13");
  std::vector<std::string> page2 = Lines(Before(esc));
  EXPECT_EQ(page2.front(), "L14");
  EXPECT_EQ(page2.back(), "L26");
  // Esc closes the file: no descriptor is left open.
  EXPECT_EQ(OpenDescriptors(), fds);
  EXPECT_EQ(app.lastKey, 0);
  EXPECT_EQ(app.util.lastUtilityName, "PAGES.TXT");
}

TEST_F(UtilTest, ViewerRefusals) {
  h.dir.Write(".hidden", "h");
  mkdir("sub", 0755);
  h.dir.Write("gone.txt", "g");
  // The file goes between the look and the open, as another program may take it away.
  kit::dos::SetFaultHook([](kit::dos::Step step, const std::string& path) {
    // Returns 0, so the step itself does not fail; only the unlink makes the open miss.
    if (step == kit::dos::Step::kOpen && path.find("gone.txt") != std::string::npos) unlink(path.c_str());
    return 0;
  });
  struct Case {
    const char* name;
    const char* alert;
  };
  // ".HIDDEN" names the dot file, which is refused as a reference. A missing directory reads as a
  // missing file, and a directory cannot be opened.
  const Case cases[] = {
      {"*.txt", "* *  Error: Invalid Filename. No \"Wildcards\" Allowed !  * *"},
      {"a?.txt", "* *  Error: Invalid Filename. No \"Wildcards\" Allowed !  * *"},
      {"missing.txt", "* *  ERROR: File Does Not Exist   * * *"},
      {"nodir\\x.txt", "* *  ERROR: File Does Not Exist   * * *"},
      {".HIDDEN", "* *   ERROR: Invalid Filename Reference   * *"},
      {"sub", "* * ERROR: Cannot Open File * *"},
      {"gone.txt", "* * ERROR: Cannot Open File * *"},
  };
  for (const Case& c : cases) {
    Line(c.name);
    CatchLater();
    ViewFile(app);
    EXPECT_TRUE(Caught().Shows(c.alert)) << c.name;
  }
  kit::dos::SetFaultHook(nullptr);
}

TEST_F(UtilTest, ViewedReadOnlyFileStaysReadOnly) {
  h.dir.Write("ro.txt", "text");
  chmod("ro.txt", 0444);
  int end = (Line("RO.TXT"), Keys({kEsc}));
  ViewFile(app);
  EXPECT_EQ(Before(end).Text(4, 12, 4), "text");
  struct stat st;
  ASSERT_EQ(stat("ro.txt", &st), 0);
  // The mask 07777 also covers the setuid, setgid and sticky bits, so any change is seen.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_F(UtilTest, HugeFileOpensAtOnceAndEscLeaves) {
  {
    std::FILE* f = std::fopen("big.bin", "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    // 100 << 20 is 104,857,600 bytes, all zero, which show as blank rows.
    std::filesystem::resize_file("big.bin", 100u << 20);
  }
  int end = (Line("big.bin"), Keys({kEsc}));
  int64_t before = h.kit.vhost().Millis();
  ViewFile(app);
  EXPECT_EQ(Before(end).Text(4, 24, 73), std::string(73, ' '));
  // The viewer pauses after the first page, with the prompt on row 10.
  EXPECT_EQ(Before(end).Text(5, 10, 43), "Press Any Key to Continue   or  [Esc] exit ");
  // Esc at the first pause ends it: nothing more is waited for.
  EXPECT_LT(h.kit.vhost().Millis() - before, 3000);
}
