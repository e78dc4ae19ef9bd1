/*
 * Tests erasing and renaming files and the DOS error texts. Each case writes files in the scratch
 * directory, queues the typed names and answers, and runs EraseFile or RenameFile. It then checks
 * the caught screen for the prompt or message, and the files on disk. The kit::dos fault hook
 * makes one step fail, to show how an error code reaches the screen.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "kit/files/dosfs.hh"
#include "util/dos_errors.hh"
#include "util/erase_rename.hh"
#include "util/utility_menu.hh"
#include "util_fixture.hh"

using namespace quorel;
using namespace util_test;
namespace dos = kit::dos;

// Codes 2 and 18 share one text. A code with no text of its own is shown as an internal error with
// three digits, e.g. 4 gives "004".
TEST(DosErrorTexts, Table) {
  const std::pair<int, const char*> cases[] = {
      {2, "File Not Found"}, {3, "File Path Not Found"}, {5, "Access Denied"}, {11, "Invalid Format"},
      {18, "File Not Found"}, {152, "Invalid Pathname"}, {4, "INTERNAL DOS ERROR # 004"},
      {101, "INTERNAL DOS ERROR # 101"},
  };
  for (auto [code, text] : cases) EXPECT_EQ(DosErrorText(code), text) << code;
}

TEST_F(UtilTest, EraseAsksAndOnlyYErases) {
  struct Case {
    mode_t mode;
    std::vector<kit::KeyEvent> answer;
    bool erased;
  };
  // Only Y or y erases, and a read-only file is erased too once confirmed. N, Esc, another letter,
  // Enter or F1 keep the file with its mode unchanged.
  const Case cases[] = {
      {0644, {kit::Plain('Y')}, true},  {0444, {kit::Plain('y')}, true},  {0444, {kit::Plain('N')}, false},
      {0644, {kEsc}, false},            {0644, {kit::Plain('x')}, false}, {0644, {kEnter}, false},
      {0644, {kit::Extended(kit::scan::kF1)}, false},
  };
  for (const Case& c : cases) {
    // Written again each pass because an erase removes it; a kept file is unlinked at the end of
    // the pass.
    h.dir.Write("victim.txt", "v");
    chmod("victim.txt", c.mode);
    Line("VICTIM.TXT");
    int answer = Keys(c.answer);
    EraseFile(app);
    EXPECT_EQ(Before(answer).Text(14, 15, 21), " Are You Sure (Y/N) ?");
    EXPECT_EQ(h.dir.Exists("victim.txt"), !c.erased);
    if (!c.erased) {
      struct stat st;
      ASSERT_EQ(stat("victim.txt", &st), 0);
      EXPECT_EQ(st.st_mode & 0777, c.mode);
      unlink("victim.txt");
    }
    EXPECT_EQ(app.util.lastUtilityName, "VICTIM.TXT");
  }
}

TEST_F(UtilTest, EraseRefusalsSayWhy) {
  h.dir.Write("a.txt", "a");
  mkdir("sub", 0755);
  // Every search step fails with EMFILE, which must reach the screen as internal error 004.
  dos::SetFaultHook([](dos::Step step, const std::string&) { return step == dos::Step::kSearch ? EMFILE : 0; });
  Line("a.txt");
  CatchLater();
  EraseFile(app);
  EXPECT_TRUE(Caught().Shows("ERROR: INTERNAL DOS ERROR # 004")) << Caught().Row(15);
  dos::SetFaultHook(nullptr);
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"*.txt", " ERROR: Invalid Filename.  \"Wildcards\" not allowed. "},
      {"a?.txt", " ERROR: Invalid Filename.  \"Wildcards\" not allowed. "},
      {"nothere.txt", "ERROR: File Not Found"},
      {"nodir\\a.txt", "ERROR: File Path Not Found"},
      {"sub", "ERROR: File Not Found"},  // directories are not erased
      {"[a].txt", "ERROR: File Not Found"},  // no other wildcards than * and ?
  };
  for (const Case& c : cases) {
    Line(c.name);
    CatchLater();
    EraseFile(app);
    // The message's last blank falls on the window's border.
    std::string shown = std::string(c.message).substr(0, std::string(c.message).find_last_not_of(' ') + 1);
    EXPECT_TRUE(Caught().Shows(shown)) << c.name << ": " << Caught().Row(15);
    EXPECT_TRUE(h.dir.Exists("a.txt"));
  }
  // The remembered name is set even by a refused erase: it holds the last name typed.
  EXPECT_EQ(app.util.lastUtilityName, "[a].txt");
}

// Blanks, brackets and punctuation in a name have no special meaning: only the named file is
// erased, the rename makes exactly the name typed, and b1.txt stays.
TEST_F(UtilTest, OddNamesAreTakenAsTyped) {
  const std::string odd = "a b[1]$;|&.txt";
  h.dir.Write(odd, "o");
  h.dir.Write("a.txt", "a");
  h.dir.Write("b1.txt", "b");
  Line(odd);
  Keys({kit::Plain('Y')});
  EraseFile(app);
  EXPECT_FALSE(h.dir.Exists(odd));
  EXPECT_TRUE(h.dir.Exists("a.txt"));
  EXPECT_TRUE(h.dir.Exists("b1.txt"));
  Line("a.txt");
  Line("x; rm b1.txt");
  RenameFile(app);
  EXPECT_TRUE(h.dir.Exists("x; rm b1.txt"));
  EXPECT_TRUE(h.dir.Exists("b1.txt"));
}

TEST_F(UtilTest, RenameCases) {
  struct Case {
    std::string from, to;
    const char* message;  // nullptr: no message
    bool renamed;
  };
  // Old names match case-blind, and an empty new name cancels silently. A drive letter must be on
  // both names or on neither, in either case. Wildcards or a missing directory in the new name
  // cancel the rename.
  const Case cases[] = {
      {"OLD.TXT", "new.txt", nullptr, true},
      {"old.txt", "", nullptr, false},
      {"old.txt", "keep.txt", "ERROR: New Filename Already Exists.", false},
      {"old.txt", "C:new.txt", "ERROR: Cannot Rename Across Drives.", false},
      {"C:old.txt", "new.txt", "ERROR: Cannot Rename Across Drives.", false},
      {"c:old.txt", "C:new.txt", nullptr, true},
      {"old.txt", "n*.txt", "ERROR: Invalid Filename.  Rename Cancelled.", false},
      {"old.txt", "nodir\\new.txt", "ERROR: Invalid Filename.  Rename Cancelled.", false},
      {"o*.txt", "new.txt", "ERROR: Invalid Filename.  \"Wildcards\" not allowed. ", false},
      {"none.txt", "new.txt", "ERROR: File Not Found", false},
  };
  for (const Case& c : cases) {
    h.dir.Write("old.txt", "payload");
    h.dir.Write("keep.txt", "kept");
    app.util.lastUtilityName = "before";
    Line(c.from);
    // The new name is asked only when the old one has no wildcard and exists, so only then is a
    // second line queued.
    bool asksNew = c.from.find_first_of("*?") == std::string::npos && c.from != "none.txt";
    if (asksNew) Line(c.to);
    CatchLater();
    RenameFile(app);
    if (c.message) {
      std::string shown = std::string(c.message).substr(0, std::string(c.message).find_last_not_of(' ') + 1);
      EXPECT_TRUE(Caught().Shows(shown)) << c.from << " " << c.to;
    } else {
      EXPECT_FALSE(Caught().Shows("ERROR")) << c.from << " " << c.to;
    }
    EXPECT_EQ(h.kit.screen().WindowDepth(), 0);
    EXPECT_EQ(h.dir.Exists("new.txt"), c.renamed) << c.from << " " << c.to;
    EXPECT_EQ(h.dir.Read(c.renamed ? "new.txt" : "old.txt"), "payload");
    EXPECT_EQ(h.dir.Read("keep.txt"), "kept");
    if (c.renamed) {
      EXPECT_EQ(app.util.lastUtilityName, c.to);
    }
    unlink("new.txt");
  }
}
