// The guide file's records and index, and the start-up check with each of its messages.
#include <gtest/gtest.h>

#include "guide/guide.hh"
#include "guide/guide_file.hh"
#include "guide_fixture.hh"
#include "kit/files/dosfs.hh"
#include "support/env_var.hh"

namespace {

using namespace guide;
using guide_test::GuideBytes;

// Byte 0 of a line record is the text length and the text follows it.
TEST(GuideFile, RecordsAndIndexKeepTheirBytes) {
  Record line = LineRecord("Hello");
  EXPECT_EQ(line[0], 5);
  EXPECT_EQ(LineText(line), "Hello");
  // Ninety characters are cut to 80, the most a record holds.
  Record full = LineRecord(std::string(90, 'x'));  // cut at 80
  EXPECT_EQ(full[0], 80);
  // On reading, the length byte is capped at 80, so a corrupt length cannot read past the record.
  full[0] = 200;                                     // a length beyond the record reads as 80
  EXPECT_EQ(LineText(full).size(), 80u);

  // Entry i is stored little-endian at bytes 2i and 2i+1. So 0x1234 in entry 1 gives 0x34 then
  // 0x12, and -2 in entry 39 is 0xFFFE, giving 0xFE then 0xFF.
  TopicIndex index{};
  index[0] = 1;
  index[1] = 0x1234;
  index[39] = -2;
  Record r = EncodeIndex(index);
  EXPECT_EQ(r[2], 0x34);
  EXPECT_EQ(r[3], 0x12);
  EXPECT_EQ(r[78], 0xFE);
  EXPECT_EQ(r[79], 0xFF);
  EXPECT_EQ(DecodeIndex(r), index);
  EXPECT_FALSE(IsCompressedIndex(r));
  // These six bytes at positions 6 to 11 mark the record as compressed, yet DecodeIndex still
  // reads them as numbers, taking entry 3 from bytes 6 and 7.
  for (int i = 0; i < 6; ++i) r[size_t(6 + i)] = std::array<uint8_t, 6>{0xFC, 0xAB, 0x0E, 0x9D, 0xE1, 0xE4}[size_t(i)];
  EXPECT_TRUE(IsCompressedIndex(r));
  EXPECT_EQ(DecodeIndex(r)[3], int16_t(0xABFC));
}

TEST(GuideFile, PathInADirectory) {
  // The file name is appended with a separator only when the directory does not already end in '/'
  // or '\\'.
  EXPECT_EQ(GuidePathIn("/"), "/KESTRINL.HLP");
  EXPECT_EQ(GuidePathIn("/guide"), "/guide/KESTRINL.HLP");
  EXPECT_EQ(GuidePathIn("C:\\"), "C:\\KESTRINL.HLP");
}

TEST(GuideFile, StartUpCheck) {
  std::string good = GuideBytes({{"help", "&&&"}});
  std::string compressed = good;
  const char mark[] = "\xFC\xAB\x0E\x9D\xE1\xE4";
  // Puts the same six marker bytes over index entries 3 to 5 of an otherwise usable file.
  compressed.replace(6, 6, mark, 6);
  struct Case {
    const char* name;
    bool write;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"usable", true, good, {}},
      {"missing", false, "", {"", "Kestrinl.hlp file is not on disk", "Kestrinal has aborted..."}},
      {"record 0 cut short", true, good.substr(0, 80),
       {"", "Unable to read from Kestrinl.hlp file.", "Kestrinal has aborted..."}},
      {"compressed", true, compressed,
       {"", "\"Kestrinl.hlp\" file is Compressed.", "Expand \"Kestrinl.hlp\" using Decryption key of \"plimto\".",
        "See \"README.1ST\" file for further details."}},
  };
  // Each case gets a fresh scratch directory. The expected path shows the check looks in the
  // directory the test is working in.
  for (const Case& c : cases) {
    testing_support::ScratchDir dir;
    if (c.write) dir.Write("KESTRINL.HLP", c.bytes);
    GuideCheck check = CheckGuideFile();
    // A file is usable exactly when the check has no message lines. Each message list begins with
    // an empty line.
    EXPECT_EQ(check.usable, c.lines.empty()) << c.name;
    EXPECT_EQ(check.lines, c.lines) << c.name;
    // The path is reported even when the file is missing or refused.
    EXPECT_EQ(check.path, dir.path() + "/KESTRINL.HLP") << c.name;
  }
}

TEST(GuideFile, FoundInQuorelHomeAndRefusedWhenItCannotBeOpened) {
  testing_support::ScratchDir home;
  // The lower-case name is found, and the reported path keeps the name as it is on disk.
  home.Write("kestrinl.hlp", GuideBytes({{"&"}}));
  testing_support::ScratchDir dir;
  {
    testing_support::EnvVar env("QUOREL_HOME", home.path());
    GuideCheck check = CheckGuideFile();
    EXPECT_TRUE(check.usable);
    EXPECT_EQ(check.path, home.path() + "/kestrinl.hlp");
  }
  dir.Write("KESTRINL.HLP", GuideBytes({{"&"}}));
  // Every open fails with a nonzero code while other steps pass, so a file that exists but cannot
  // be opened is reported as not on disk.
  kit::dos::SetFaultHook([](kit::dos::Step step, const std::string&) { return step == kit::dos::Step::kOpen ? 13 : 0; });
  GuideCheck check = CheckGuideFile();
  // The hook is cleared before the expectations, so a failing check cannot leave later tests with
  // opens that fail.
  kit::dos::SetFaultHook(nullptr);
  EXPECT_FALSE(check.usable);
  EXPECT_EQ(check.lines.at(1), "Kestrinl.hlp file is not on disk");
}

}  // namespace
