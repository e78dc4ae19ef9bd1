// QUOREL.PHN byte for byte: the record layout, files that are missing, cut short, too long or
// read-only, and the order the sort leaves.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comm/scripted_modem.hh"
#include "phonebook/phonebook_store.hh"
#include "screen/helpers.hh"
#include "support/headless_app.hh"

namespace {

using namespace quorel;
using comm_test::RowWatch;

// Entries differ by name and use 555-0123 unless a number is given.
PhonebookEntry Entry(const std::string& name, const std::string& number = "555-0123") {
  PhonebookEntry e;
  e.name.Assign(name);
  e.phoneNumber.Assign(number);
  return e;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A headless app with colours and the default setup, the state that LoadPhonebook and
// SavePhonebook run in.
class PhonebookStoreTest : public ::testing::Test {
 protected:
  testing_support::HeadlessApp h;
  App& app = h.app;
  void SetUp() override {
    SetColourScheme(app);
    SetDefaults(app.setup);
  }
};

TEST(PhonebookRecord, EveryFieldAtItsOffset) {
  PhonebookEntry e = Entry("Bob's BBS", "(305) 555-0123");
  // The values are chosen so every byte shows where it lands: the 16-bit fields have distinct low
  // and high bytes, and parity is negative.
  e.reserved = {1, 2, 3, 4, 5, 6, 7};
  e.baudIndex = 0x0102;
  e.parityIndex = -2;
  e.wordLengthIndex = 3;
  e.stopBitsIndex = 0x7F01;
  PhonebookRecord r = EncodeEntry(e);
  // Byte 0 holds the name length and the name follows it; byte 25 holds the number length and the
  // number starts at 26.
  EXPECT_EQ(r[0], 9);
  EXPECT_EQ(std::string(r.begin() + 1, r.begin() + 10), "Bob's BBS");
  EXPECT_EQ(r[25], 14);
  EXPECT_EQ(std::string(r.begin() + 26, r.begin() + 40), "(305) 555-0123");
  EXPECT_EQ(std::vector<uint8_t>(r.begin() + 46, r.begin() + 53), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}));
  // Each of the four 16-bit fields is little-endian: 0x0102 is 02 01 and -2 is FE FF. These 8
  // bytes end the 61-byte record.
  const uint8_t numbers[] = {0x02, 0x01, 0xFE, 0xFF, 0x03, 0x00, 0x01, 0x7F};
  EXPECT_EQ(std::vector<uint8_t>(r.begin() + 53, r.end()), std::vector<uint8_t>(numbers, numbers + 8));
  EXPECT_EQ(DecodeEntry(r.data()), e);
}

TEST_F(PhonebookStoreTest, AnyRecordLoadsAndSavesBackUnchanged) {
  // Bytes behind the string lengths, lengths over the capacity, names above 127, odd numbers.
  std::string file;
  // Three records filled with a byte pattern. In record 1 the number length byte at offset 25 is
  // (25*37 + 200) & 0xFF = 101, more than the number field holds.
  for (int i = 0; i < 3; ++i)
    for (int b = 0; b < kPhonebookEntrySize; ++b) file.push_back(char((b * 37 + i * 101 + 200) & 0xFF));
  file[0] = 24;
  file[1] = char(0x82);  // CP437 e-acute
  h.dir.Write("QUOREL.PHN", file);
  LoadPhonebook(app);
  ASSERT_EQ(app.phonebook.count(), 3);
  EXPECT_EQ(uint8_t(app.phonebook.Entry(1)->name.Text()[0]), 0x82);
  // Saving must give back the very bytes that were read, including those past each length.
  ASSERT_TRUE(SavePhonebook(app));
  EXPECT_EQ(h.dir.Read("QUOREL.PHN"), file);
}

TEST_F(PhonebookStoreTest, LoadReportsWhatItFound) {
  struct Case {
    const char* what;
    std::string file;  // "-" for none
    int count;
    const char* message;
  };
  const std::string one = Bytes(EncodePhonebook({Entry("ONE")}));
  const std::string two = Bytes(EncodePhonebook({Entry("ONE"), Entry("TWO")}));
  // A missing file gives a message and an empty one gives none. Any trailing part of a record
  // counts as an entry, even a single byte.
  const Case cases[] = {
      {"missing", "-", 0, "Phone Book File Missing! "},
      {"empty", "", 0, nullptr},
      {"two whole records", two, 2, nullptr},
      {"a partial last record counts", two + one.substr(0, 30), 3, "WARNING: Error Reading Phonebook Data.  Data input INCOMPLETE"},
      {"a single byte", "\x03", 1, "WARNING: Error Reading Phonebook Data.  Data input INCOMPLETE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::HeadlessApp probe;
    SetColourScheme(probe.app);
    SetDefaults(probe.app.setup);
    if (c.file != "-") probe.dir.Write("QUOREL.PHN", c.file);
    RowWatch status(probe.kit, 25);
    LoadPhonebook(probe.app);
    EXPECT_EQ(probe.app.phonebook.count(), c.count);
    if (c.message) EXPECT_TRUE(status.Saw(c.message));
    else EXPECT_TRUE(status.seen().empty() || !status.Saw("WARNING"));
    // None of these files makes the load set keepFile.
    EXPECT_FALSE(probe.app.phonebook.keepFile);
  }
  // The partial entry holds the bytes there were.
  testing_support::HeadlessApp probe;
  probe.dir.Write("QUOREL.PHN", two + one.substr(0, 30));
  LoadPhonebook(probe.app);
  // The 30 bytes reach offset 29: the name and the number's length of 8 arrived, but only 4 of the
  // number's characters.
  EXPECT_EQ(probe.app.phonebook.Entry(3)->name.Text(), "ONE");
  EXPECT_EQ(probe.app.phonebook.Entry(3)->phoneNumber.Text(), std::string("555-\0\0\0\0", 8));  // 4 of 8 came
}

TEST_F(PhonebookStoreTest, AFileOfMoreThan500IsLoadedInPartAndNeverReplaced) {
  std::vector<PhonebookEntry> many;
  // kPhonebookMax + 1 records, so the last one cannot be loaded.
  for (int i = 0; i < kPhonebookMax + 1; ++i) many.push_back(Entry("SYSTEM " + std::to_string(i)));
  const std::string file = Bytes(EncodePhonebook(many));
  h.dir.Write("QUOREL.PHN", file);
  RowWatch status(h.kit, 25);
  LoadPhonebook(app);
  EXPECT_EQ(app.phonebook.count(), kPhonebookMax);
  EXPECT_TRUE(status.Saw("Over 500 Entries"));
  // The save is refused and the file keeps all its records, including the one that was not loaded.
  EXPECT_FALSE(SavePhonebook(app));
  EXPECT_TRUE(status.Saw("ERROR: Cannot Write Phonebook Data. Data Will Be LOST ! "));
  EXPECT_EQ(h.dir.Read("QUOREL.PHN"), file) << "the 501st entry is still there";
}

TEST_F(PhonebookStoreTest, SavesAreWholeAndAReadOnlyFileStays) {
  app.phonebook.entries = {Entry("A"), Entry("B")};
  ASSERT_TRUE(SavePhonebook(app));
  EXPECT_EQ(h.dir.Read("QUOREL.PHN").size(), 2u * kPhonebookEntrySize);

  const std::string before = h.dir.Read("QUOREL.PHN");
  // With the file read-only the save fails, shows the first error text, and leaves the file
  // unchanged.
  chmod((h.dir.path() + "/QUOREL.PHN").c_str(), 0444);
  app.phonebook.entries.push_back(Entry("C"));
  RowWatch status(h.kit, 25);
  EXPECT_FALSE(SavePhonebook(app));
  EXPECT_TRUE(status.Saw("ERROR: Cannot Write Phonebook Data. Data Will Be LOST ! "));
  EXPECT_EQ(h.dir.Read("QUOREL.PHN"), before);

  // A save cut short while writing says so with the second text and leaves the old file.
  chmod((h.dir.path() + "/QUOREL.PHN").c_str(), 0644);
  // The hook fails the write step with a nonzero code and lets every other step through; it is
  // removed straight after the save.
  kit::dos::SetFaultHook([](kit::dos::Step s, const std::string&) { return s == kit::dos::Step::kWrite ? 28 : 0; });
  EXPECT_FALSE(SavePhonebook(app));
  kit::dos::SetFaultHook(nullptr);
  EXPECT_TRUE(status.Saw("ERROR: Cannot Write Phonebook Data.  Data May Be LOST! "));
  EXPECT_EQ(h.dir.Read("QUOREL.PHN"), before);
}

TEST_F(PhonebookStoreTest, TheFileLivesInThePhonebookDirectory) {
  mkdir((h.dir.path() + "/BOOKS").c_str(), 0755);
  // With the directory set to BOOKS/, the file goes into that subdirectory and not into the
  // current one.
  app.setup.phonebookDirectory.Assign("BOOKS/");
  app.phonebook.entries = {Entry("A")};
  ASSERT_TRUE(SavePhonebook(app));
  EXPECT_TRUE(h.dir.Exists("BOOKS/QUOREL.PHN"));
  EXPECT_FALSE(h.dir.Exists("QUOREL.PHN"));
}

TEST(PhonebookSort, OrderOfUpperCasedNamesWithTheirBlanks) {
  struct Case {
    std::vector<std::string> names, sorted;
  };
  // Names compare upper-cased and byte by byte, and a name that is a prefix of another sorts
  // first.
  const Case cases[] = {
      {{}, {}},
      {{"b", "A", "c"}, {"A", "b", "c"}},
      // A prefix sorts first; a form-padded name is longer than its letters.
      {{"SMITH                   ", "SMITH", "SMITHERS"}, {"SMITH", "SMITH                   ", "SMITHERS"}},
      // Only a..z are upper-cased: "_" (95) is between "Z" (90) and "a" (97).
      {{"a_", "AZ", "A_"}, {"AZ", "a_", "A_"}},
      // Bytes above 127 sort after ASCII.
      {{"\x82TE", "ZED", "ETE"}, {"ETE", "ZED", "\x82TE"}},
      {{"9", "8", "7", "6", "5", "4", "3", "2", "1", "0", "F", "E", "D", "C", "B", "A"},
       {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"}},
  };
  for (const Case& c : cases) {
    Phonebook book;
    for (const std::string& n : c.names) book.entries.push_back(Entry(n));
    SortPhonebook(book);
    std::vector<std::string> got;
    for (const PhonebookEntry& e : book.entries) got.push_back(e.name.Text());
    EXPECT_EQ(got, c.sorted);
  }
  // Equal names in any case both stay, with their own numbers.
  Phonebook book;
  // Equal keys may come out in either order, so only the pair of numbers is checked.
  book.entries = {Entry("zed", "1"), Entry("ZED", "2"), Entry("abe", "3")};
  SortPhonebook(book);
  ASSERT_EQ(book.count(), 3);
  EXPECT_EQ(book.Entry(1)->name.Text(), "abe");
  const std::string numbers = book.Entry(2)->phoneNumber.Text() + book.Entry(3)->phoneNumber.Text();
  EXPECT_TRUE(numbers == "12" || numbers == "21") << numbers;
}

}  // namespace
