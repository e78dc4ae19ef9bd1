#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kit/files/dosfs.hh"
#include "support/paths.hh"

namespace dos = kit::dos;

TEST(DosFiles, WildcardMatch) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "anything.txt", true},   {"*.*", "noext", true},        {"*.*", ".hidden", true},
      {"*.TXT", "read.me.txt", true},  {"*.TXT", "readme.doc", false}, {"A?C.*", "abc.x", true},
      {"A?C.*", "ac.x", false},        {"AB??.*", "ab.x", true},       {"AB??.*", "abcde.x", false},
      {"MODEM.LOG", "modem.log", true}, {"MODEM", "modem", true},       {"MODEM", "modem.log", false},
      {"M*.LOG", "m.log", true},       {"*", "plain", true},           {"*", "dotted.ext", false},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(DosFiles, CaseBlindLookupAndAttributes) {
  testing_support::ScratchDir dir;
  ASSERT_EQ(mkdir("Sub", 0755), 0);
  dir.Write("Sub/Data.Bin", "xyz");
  dir.Write(".secret", "s");
  EXPECT_EQ(dos::ResolvePath("C:\\SUB\\DATA.BIN"), "Sub/Data.Bin");
  EXPECT_EQ(dos::ResolvePath("sub/new.txt"), "Sub/new.txt");
  std::vector<dos::DirEntry> found;
  EXPECT_EQ(dos::FindFiles("SUB\\*.*", dos::kReadOnly | dos::kArchive, found), dos::kOk);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Data.Bin");
  EXPECT_EQ(found[0].attr, dos::kArchive);
  EXPECT_EQ(found[0].size, 3u);
  EXPECT_EQ(dos::FindFiles("NOPE\\*.*", dos::kAnyFile, found), dos::kPathNotFound);
  EXPECT_EQ(dos::FindFiles("*.zzz", dos::kAnyFile, found), dos::kFileNotFound);
  // Hidden files and directories only when asked for.
  EXPECT_EQ(dos::FindFiles(".SECRET", 0, found), dos::kFileNotFound);
  EXPECT_EQ(dos::FindFiles(".SECRET", dos::kHidden, found), dos::kOk);
  EXPECT_EQ(dos::FindFiles("sub", 0, found), dos::kFileNotFound);
  EXPECT_EQ(dos::FindFiles("sub", dos::kDirectory, found), dos::kOk);
  EXPECT_EQ(found[0].attr, dos::kDirectory);

  uint8_t attr = 0;
  ASSERT_EQ(dos::SetAttr("sub\\data.bin", dos::kReadOnly), dos::kOk);
  ASSERT_EQ(dos::GetAttr("SUB/DATA.BIN", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kReadOnly | dos::kArchive);
  struct stat st;
  ASSERT_EQ(stat("Sub/Data.Bin", &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  ASSERT_EQ(dos::SetAttr("sub\\data.bin", 0), dos::kOk);
  ASSERT_EQ(stat("Sub/Data.Bin", &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  EXPECT_EQ(dos::GetAttr("missing", attr), dos::kFileNotFound);
}

TEST(DosFiles, AtomicWriteReplacesWholeFile) {
  testing_support::ScratchDir dir;
  dir.Write("rec.dat", std::string(300, 'a'));
  std::vector<uint8_t> bytes(215, 'b');
  ASSERT_EQ(dos::WriteFileAtomic("REC.DAT", bytes, 0600), dos::kOk);
  EXPECT_EQ(dir.Read("rec.dat"), std::string(215, 'b'));
  struct stat st;
  ASSERT_EQ(stat("rec.dat", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}
