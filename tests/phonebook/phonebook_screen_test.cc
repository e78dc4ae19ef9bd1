// The phonebook screen on the headless kit: paging and the highlight, delete, search, the
// entry form, the access check and when the file is written.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "phonebook/phonebook_screen.hh"
#include "phonebook/phonebook_store.hh"
#include "screen/helpers.hh"
#include "screen/text.hh"
#include "support/headless_app.hh"

namespace {

using namespace quorel;
using kit::Extended;
using kit::KeyEvent;
using kit::Plain;

// Arrow and paging keys come as extended keys carrying their scan codes.
const KeyEvent kUp = Extended(kit::scan::kUp), kDown = Extended(kit::scan::kDown);
const KeyEvent kPgUp = Extended(kit::scan::kPgUp), kPgDn = Extended(kit::scan::kPgDn);
// F(n) is the scan code n-1 past F1, so F(5) is kF1 + 4.
KeyEvent F(int n) { return Extended(uint8_t(kit::scan::kF1 + n - 1)); }
const KeyEvent kEsc = Plain(27), kEnter = Plain(13);

// Each character becomes a plain key, so a string types as it reads.
std::vector<KeyEvent> Text(const std::string& s) {
  std::vector<KeyEvent> keys;
  for (char c : s) keys.push_back(Plain(uint8_t(c)));
  return keys;
}
// Joins two key lists; the left one is taken by value, extended and returned.
std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every entry gets the same number and the entry's default fields; only the name differs.
PhonebookEntry Entry(const std::string& name) {
  PhonebookEntry e;
  e.name.Assign(name);
  e.phoneNumber.Assign("555-0100");
  return e;
}

// What the screen showed after the keys, before it was left.
struct Snapshot {
  int highlightedRow = 0;       // 1..13, 0 for none
  std::string highlightedLine;  // its text from column 3
  std::vector<std::string> rows;
};

// Each test gets a headless app with colours, the default setup, serial access on and
// screenSaverSeconds at 0, the state in which the phonebook screen opens.
class PhonebookScreenTest : public ::testing::Test {
 protected:
  testing_support::HeadlessApp h;
  App& app = h.app;
  void SetUp() override {
    h.BlankImages();
    SetColourScheme(app);
    SetDefaults(app.setup);
    app.setup.serialEnabled = 1;
    app.setup.screenSaverSeconds = 0;
  }
  void Fill(int n) {
    // The names are SYSTEM 001, SYSTEM 002 and so on; the three-digit padding keeps name order
    // equal to number order.
    for (int i = 1; i <= n; ++i) app.phonebook.entries.push_back(Entry("SYSTEM " + text::ZeroPad(int16_t(i), 3)));
  }
  // Types the keys 300 ms apart (past the keyboard flushes of the Y/N questions); once they
  // are all read and the screen waits again, takes a snapshot and leaves with Esc.
  Snapshot Run(const std::vector<KeyEvent>& keys) {
    // Keys are queued at absolute times 300 ms apart, counted from the current clock; t ends as
    // the time of the last key.
    int64_t t = h.kit.vhost().Millis();
    for (const KeyEvent& k : keys) h.kit.vhost().KeysAt(t += 300, {k});
    Snapshot s;
    bool taken = false;
    h.kit.vhost().onIdle = [&] {
      // Acts only once, and only after the clock has passed the last key and the keyboard buffer
      // is empty.
      if (taken || h.kit.vhost().Millis() < t || app.keyboard.Pending() != 0) return;
      taken = true;
      for (int r = 1; r <= 25; ++r) s.rows.push_back(h.Row(r));
      for (int line = 1; line <= 13; ++line)
        if (h.AttrAt(3, 10 + line) == kit::Attr(0, 7)) {
          EXPECT_EQ(s.highlightedRow, 0) << "two bars";
          s.highlightedRow = line;
          s.highlightedLine = h.Text(3, 10 + line, 77);
        }
      // Esc makes PhonebookScreen return, which ends the run.
      h.kit.Keys({kEsc});
    };
    PhonebookScreen(app, services);
    // The handler captures this call's locals by reference, so it must not outlive them.
    h.kit.vhost().onIdle = nullptr;
    EXPECT_TRUE(taken);
    return s;
  }
  int terminalRuns = 0;
  PhonebookServices services{};
};

TEST_F(PhonebookScreenTest, PagingAndTheHighlight) {
  struct Case {
    const char* what;
    int entries;
    std::vector<KeyEvent> keys;
    int row;
    const char* entry;  // number shown on the highlighted line
  };
  const std::vector<KeyEvent> downs13(13, kDown);
  // Thirteen entries make a page. With 30 entries the pages start at 1, 14 and 27; three PgDn stay
  // on page 3 at row 1, so Down gives entry 28 on row 2. With 15 entries, sixteen Downs stop at
  // entry 15, row 2 of page 2.
  const Case cases[] = {
      {"start", 20, {}, 1, "001"},
      {"entry 14 is row 1 of page 2", 20, downs13, 1, "014"},
      {"Up there shows page 1 at row 13", 20, downs13 + std::vector<KeyEvent>{kUp}, 13, "013"},
      {"Down stops at the last entry", 15, downs13 + std::vector<KeyEvent>{kDown, kDown, kDown}, 2, "015"},
      {"PgDn then PgDn stays on the last page", 30, {kPgDn, kPgDn, kPgDn, kDown}, 2, "028"},
      {"PgUp on page 1 keeps the row", 30, {kDown, kPgUp}, 2, "002"},
      {"PgDn goes to row 1", 30, {kDown, kDown, kPgDn}, 1, "014"},
      {"Up on page 1 row 1 stays", 5, {kUp}, 1, "001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.phonebook.entries.clear();
    Fill(c.entries);
    Snapshot s = Run(c.keys);
    EXPECT_EQ(s.highlightedRow, c.row);
    EXPECT_EQ(s.highlightedLine.substr(0, 3), c.entry);
  }
  // The list line: number, name, number and line settings at their columns.
  Snapshot s = Run({});
  // Row 11 is index 10: the number is at column 3, the name at 8, the phone number at 35 and the
  // line settings at 59.
  EXPECT_EQ(s.rows[10].substr(2, 3), "001");
  EXPECT_EQ(s.rows[10].substr(7, 10), "SYSTEM 001");
  EXPECT_EQ(s.rows[10].substr(34, 8), "555-0100");
  EXPECT_EQ(s.rows[10].substr(58, 19), "2400    NONE  8   1");
  EXPECT_FALSE(h.dir.Exists("QUOREL.PHN")) << "nothing changed, nothing written";
}

TEST_F(PhonebookScreenTest, DeletingTheOnlyEntryOfTheLastPage) {
  Fill(14);
  // Page 2 holds only entry 14. Deleting it leaves 13 entries, moves the bar to entry 13 on the
  // last row of page 1, and the save writes 13 whole records.
  Snapshot s = Run({kPgDn, F(5), Plain('y')});
  EXPECT_EQ(app.phonebook.count(), 13);
  EXPECT_EQ(s.highlightedRow, 13);
  EXPECT_EQ(s.highlightedLine.substr(0, 3), "013");
  EXPECT_EQ(h.dir.Read("QUOREL.PHN").size(), 13u * kPhonebookEntrySize);
}

TEST_F(PhonebookScreenTest, DeleteAsksAndOnlyYDeletes) {
  Fill(3);
  // n keeps all three entries and writes nothing.
  Snapshot s = Run({kDown, F(5), Plain('n')});
  EXPECT_EQ(app.phonebook.count(), 3);
  EXPECT_FALSE(h.dir.Exists("QUOREL.PHN"));
  s = Run({kDown, F(5), Plain('Y')});
  ASSERT_EQ(app.phonebook.count(), 2);
  EXPECT_EQ(app.phonebook.Entry(2)->name.Text(), "SYSTEM 003");
  EXPECT_EQ(s.highlightedLine.substr(0, 3), "002");
}

TEST_F(PhonebookScreenTest, SearchFindsTheFirstNameThatStartsWithTheText) {
  // Mixed-case names plus twenty ZZ entries, which push the list past one page.
  for (const char* n : {"ADAMS", "sMALL", "SMITH", "Smythe", "ZED"}) app.phonebook.entries.push_back(Entry(n));
  for (int i = 0; i < 20; ++i) app.phonebook.entries.push_back(Entry("ZZ" + std::to_string(i)));
  SortPhonebook(app.phonebook);
  // After sorting, entries 1 to 5 are ADAMS, sMALL, SMITH, Smythe and ZED; entry 3 gets the
  // trailing blanks the form would add.
  app.phonebook.Entry(3)->name.Assign("SMITH                   ");  // as the form leaves it
  struct Case {
    std::string text;
    const char* found;  // name on the highlighted line, null: the bar stays on entry 1
  };
  // Matching ignores case, so sm finds sMALL; SMITH followed by a blank matches the padded entry
  // 3.
  const Case cases[] = {
      {"SM", "sMALL"}, {"sm", "sMALL"}, {"smi", "SMITH"}, {"SMITH ", "SMITH"}, {"SMY", "Smythe"},
      {"ZZ9", "ZZ9"}, {"SMALLER", nullptr}, {"Q", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // F7, then the search text, then Enter. The name starts 5 characters into the highlighted
    // line; with no match the bar stays on entry 1.
    Snapshot s = Run(std::vector<KeyEvent>{F(7)} + Text(c.text) + std::vector<KeyEvent>{kEnter});
    if (c.found) EXPECT_EQ(s.highlightedLine.substr(5, std::string(c.found).size()), c.found);
    else EXPECT_EQ(s.highlightedLine.substr(0, 3), "001");
  }
}

TEST_F(PhonebookScreenTest, TheEntryForm) {
  struct Case {
    const char* what;
    std::vector<KeyEvent> keys;  // after F4
    bool added;
    int baud, parity, word, stop;
  };
  // The typed name has leading blanks, to show that they are dropped.
  const std::vector<KeyEvent> name = Text("  NEW ONE") + std::vector<KeyEvent>{kEnter};
  const std::vector<KeyEvent> number = Text("(305) 555-0199") + std::vector<KeyEvent>{kEnter};
  // The defaults are speed 5, parity 0, word length 3 and stop bits 0. In the second case four
  // Spaces take the speed through 6, 7 and 8 back to 0; one Space each moves parity to 1, word
  // length from 3 to 0 and stop bits to 1.
  const Case cases[] = {
      {"Esc on the Save line saves", name + number + std::vector<KeyEvent>{kEnter, kEnter, kEnter, kEnter, kEsc}, true,
       5, 0, 3, 0},
      {"Space steps each setting, the largest back to 0",
       name + number +
           std::vector<KeyEvent>{Plain(' '), Plain(' '), Plain(' '), Plain(' '), kDown, Plain(' '), kDown, Plain(' '),
                                 kDown, Plain(' '), kDown, Plain('y')},
       true, 0, 1, 0, 1},
      {"N goes back to the name, Esc there drops the entry",
       name + number + std::vector<KeyEvent>{kDown, kDown, kDown, kDown, Plain('n'), kEsc}, false, 0, 0, 0, 0},
      {"Up on the Save line goes to the stop bits", name + number +
           std::vector<KeyEvent>{kDown, kDown, kDown, kDown, kUp, Plain(' '), kDown, kEnter}, true, 5, 0, 3, 1},
      {"Esc in the name field", std::vector<KeyEvent>{kEsc}, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh app for each case, so no case sees another's entries or file; AAA and ZZZ make the
    // new entry sort to position 2.
    testing_support::HeadlessApp probe;
    probe.BlankImages();
    SetColourScheme(probe.app);
    SetDefaults(probe.app.setup);
    probe.app.setup.serialEnabled = 1;
    probe.app.setup.screenSaverSeconds = 0;
    probe.app.phonebook.entries = {Entry("AAA"), Entry("ZZZ")};
    int64_t t = 0;
    // F4 goes at 300 ms and each later key 300 ms after the one before.
    for (const KeyEvent& k : std::vector<KeyEvent>{F(4)} + c.keys) probe.kit.Keys({k}, t += 300);
    bool left = false;
    probe.kit.vhost().onIdle = [&] {
      if (left || probe.kit.vhost().Millis() < t || probe.app.keyboard.Pending() != 0) return;
      left = true;
      probe.kit.Keys({kEsc});
    };
    PhonebookScreen(probe.app, {});
    probe.kit.vhost().onIdle = nullptr;
    ASSERT_EQ(probe.app.phonebook.count(), c.added ? 3 : 2);
    EXPECT_EQ(probe.dir.Exists("QUOREL.PHN"), c.added);
    if (!c.added) continue;
    const PhonebookEntry& e = *probe.app.phonebook.Entry(2);
    EXPECT_EQ(e.name.Text(), "NEW ONE                 ") << "no leading blanks, padded to 24";
    EXPECT_EQ(e.phoneNumber.Text(), "(305) 555-0199");
    EXPECT_EQ(e.baudIndex, c.baud);
    EXPECT_EQ(e.parityIndex, c.parity);
    EXPECT_EQ(e.wordLengthIndex, c.word);
    EXPECT_EQ(e.stopBitsIndex, c.stop);
    // The save writes all three records.
    EXPECT_EQ(probe.dir.Read("QUOREL.PHN").size(), 3u * kPhonebookEntrySize);
  }
}

TEST_F(PhonebookScreenTest, ChangeKeepsTheOrderAndFollowsTheEntry) {
  Fill(3);
  // Rename SYSTEM 001 to ZULU: it sorts last and the bar goes with it.
  Snapshot s = Run(std::vector<KeyEvent>{F(6)} + Text("ZULU") +
                   std::vector<KeyEvent>{kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter});
  EXPECT_EQ(app.phonebook.Entry(3)->name.Text(), "ZULU                    ");
  EXPECT_EQ(s.highlightedLine.substr(0, 9), "003  ZULU");
  EXPECT_TRUE(h.dir.Exists("QUOREL.PHN"));
}

TEST_F(PhonebookScreenTest, KeysThatCannotActDoNothing) {
  // Empty phonebook: F2, F3, F5, F6 do nothing; an entry without a number cannot be dialled.
  Snapshot s = Run({F(2), F(3), F(5), F(6)});
  EXPECT_EQ(app.phonebook.count(), 0);
  EXPECT_FALSE(h.dir.Exists("QUOREL.PHN"));

  app.phonebook.entries = {Entry("NO NUMBER")};
  app.phonebook.entries[0].phoneNumber.Assign("");
  bool warned = false;
  h.kit.vhost().onIdle = nullptr;
  int64_t t = 300;
  // Esc comes 8 s after F2, so the screen is still open while each idle pass looks for the warning
  // on row 16.
  h.kit.Keys({F(2)}, t);
  h.kit.Keys({kEsc}, t + 8000);
  std::function<void()> look = [&] {
    if (h.kit.Text(1, 16, 80).find("WARNING!  Cannot Dial  --> No Telephone Number Entry") != std::string::npos)
      warned = true;
  };
  h.kit.vhost().onIdle = look;
  PhonebookScreen(app, services);
  EXPECT_TRUE(warned);

  // A full phonebook refuses a 501st entry.
  app.phonebook.entries.assign(kPhonebookMax, Entry("SAME"));
  h.kit.Keys({F(4)}, 300);
  h.kit.Keys({Plain('X')}, 8000);
  bool full = false;
  h.kit.vhost().onIdle = [&] { full = full || h.kit.Text(1, 16, 80).find("Phone Book Full") != std::string::npos; };
  PhonebookScreen(app, services);
  EXPECT_TRUE(full);
  EXPECT_EQ(app.phonebook.count(), kPhonebookMax);
}

TEST_F(PhonebookScreenTest, WithoutSerialAccessTheScreenIsRefused) {
  app.setup.serialEnabled = 0;
  bool denied = false;
  // No keys are queued: the refusal on row 13 ends the screen by itself.
  h.kit.vhost().onIdle = [&] { denied = denied || h.kit.Row(13).find("ACCESS DENIED") != std::string::npos; };
  PhonebookScreen(app, services);
  EXPECT_TRUE(denied);
}

}  // namespace
