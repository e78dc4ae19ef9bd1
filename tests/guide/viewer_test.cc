// Reading topics and scrolling them in the 20-row viewer; the menu's moves.
#include <gtest/gtest.h>

#include "guide/menu.hh"
#include "guide/screens.hh"
#include "guide/topic.hh"
#include "guide_fixture.hh"
#include "kit/host/virtual_host.hh"

namespace {

using namespace guide_test;
namespace scan = kit::scan;

// Slot numbers shown on rows 1..20 ("line N" shows as N, an empty row as 0).
std::vector<int> Shown(const GuideFixture& f) {
  std::vector<int> slots;
  for (int r = 1; r <= 20; ++r) {
    std::string t = f.Trimmed(r);
    // A row starting "line " gives its number, an empty row 0 and any other text -1, so help or
    // stray text shows up as a mismatch.
    slots.push_back(t.rfind("line ", 0) == 0 ? std::stoi(t.substr(5)) : (t.empty() ? 0 : -1));
  }
  return slots;
}

// Numbers first to last, padded with empty rows to the viewer's 20.
std::vector<int> Range(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  while (v.size() < 20) v.push_back(0);
  return v;
}

TEST(Viewer, ScrollsWithinTheTopic) {
  struct Case {
    const char* name;
    int records;
    std::vector<kit::KeyEvent> keys;
    std::vector<int> shown;
    int topLine;
  } cases[] = {
      {"25 records open at the top", 25, {}, Range(1, 20), 1},
      {"Down moves at most four times", 25, std::vector<kit::KeyEvent>(6, Key(scan::kDown)), Range(5, 24), 5},
      {"End shows the last slots", 25, {Key(scan::kEnd)}, Range(5, 24), 5},
      {"Home after End", 25, {Key(scan::kEnd), Key(scan::kHome)}, Range(1, 20), 1},
      {"PgUp after End", 25, {Key(scan::kEnd), Key(scan::kPgUp)}, Range(1, 20), 1},
      {"Up after two Downs", 25, {Key(scan::kDown), Key(scan::kDown), Key(scan::kUp)}, Range(2, 21), 2},
      {"PgDn stops at the end", 60, {Key(scan::kPgDn), Key(scan::kPgDn), Key(scan::kPgDn)}, Range(40, 59), 40},
      {"exactly 20 records start at the empty slot 0", 20, {}, [] {
         std::vector<int> v{0};
         for (int i = 1; i <= 19; ++i) v.push_back(i);
         return v;
       }(), 0},
      {"a short topic ignores scrolling", 5, {Key(scan::kDown), Key(scan::kEnd), Key(scan::kPgDn)}, Range(1, 4), 1},
      {"plain letters act as their scan codes", 25, {kit::Plain('P'), kit::Plain('O')}, Range(5, 24), 5},
  };
  for (const Case& c : cases) {
    // Topic 0 is the help page F1 would show; topic 1 is the one viewed.
    GuideFixture f({{"help", "&&&"}, Numbered(c.records)});
    std::vector<kit::KeyEvent> keys = c.keys;
    // Esc last so ViewTopic returns once the case's keys are used.
    keys.push_back(kEsc);
    f.Keys(keys);
    guide::ViewTopic(*f.g, 1);
    EXPECT_EQ(f.g->lineCount, c.records) << c.name;
    EXPECT_EQ(Shown(f), c.shown) << c.name;
    EXPECT_EQ(f.g->topLine, c.topLine) << c.name;
  }
}

TEST(Viewer, EndMarkerInTheFirstLineShowsNothing) {
  // The first record holds only a single &; the topic counts one line and row 1 shows nothing.
  GuideFixture f({{"&&&"}, {"only & this", "never read"}});
  f.Keys({kEsc});
  guide::ViewTopic(*f.g, 1);
  EXPECT_EQ(f.g->lineCount, 1);
  EXPECT_EQ(f.Trimmed(1), "");
}

TEST(Viewer, TopicWithoutEndMarkerRunsToTheEndOfTheFileOrItsLastSlot) {
  // Topic 1 has 300 records and no marker, so reading stops at 220 slots; topic 2, also unmarked,
  // ends at the file's end, and the slot after it must be emptied of topic 1's text.
  GuideFixture f({{"&&&"}, std::vector<std::string>(300, "text"), {"a", "b"}});
  guide::ReadTopic(*f.g, 1);
  EXPECT_EQ(f.g->lineCount, 220);
  EXPECT_EQ(f.g->buffer[220], "text");
  guide::ReadTopic(*f.g, 2);
  EXPECT_EQ(f.g->lineCount, 2);
  EXPECT_EQ(f.g->buffer[2], "b");
  EXPECT_EQ(f.g->buffer[3], "");
}

TEST(Viewer, UnreadableTopicKeepsTheCountAndSaysSo) {
  GuideFixture f({{"&&&"}, Numbered(3)});
  guide::ReadTopic(*f.g, 1);
  ASSERT_EQ(f.g->lineCount, 3);
  // Index entries before record 0, past the file's end and at the int16_t maximum; each read is
  // refused with a message on row 25 and keeps the line count of the topic read before.
  for (int16_t bad : {int16_t(-1), int16_t(500), int16_t(32767)}) {
    f.g->index[5] = bad;
    guide::ReadTopic(*f.g, 5);
    EXPECT_EQ(f.g->lineCount, 3) << bad;
    EXPECT_NE(f.kit.Row(25).find("Kestrinl.hlp file is not on disk.  File viewing is aborted"), std::string::npos);
  }
}

TEST(Viewer, F1ShowsTheHelpPageThenTheTopicAgainFromItsTop) {
  GuideFixture f({{"line 77", "&&&"}, Numbered(30)});
  f.Keys({Key(scan::kEnd), Key(scan::kF1)});
  f.Keys({kEsc}, 1000);
  f.Keys({kEsc}, 2000);
  std::vector<std::string> firstRows;
  f.kit.vhost().onIdle = [&] { firstRows.push_back(f.Trimmed(1)); };
  guide::ViewTopic(*f.g, 1);
  EXPECT_NE(std::find(firstRows.begin(), firstRows.end(), "line 77"), firstRows.end());
  EXPECT_EQ(Shown(f), Range(1, 20));
}

TEST(GuideKeys, EscWithAKeyWaitingTakesThatKey) {
  kit::HeadlessKit k;
  k.Keys({kEsc, Key(scan::kDown), kit::Plain('x'), kEsc});
  const std::initializer_list<uint8_t> set{guide::key::kDown, guide::key::kEsc};
  // The first Esc has Down waiting behind it, so Down is what comes back.
  EXPECT_EQ(guide::ReadGuideKey(k.keyboard(), set), guide::key::kDown);
  EXPECT_EQ(guide::ReadGuideKey(k.keyboard(), set), guide::key::kEsc);  // 'x' ignored, Esc alone
}

TEST(Menu, Moves) {
  using guide::MenuMove;
  namespace key = guide::key;
  struct Case {
    int from;
    uint8_t key;
    int to;
  } cases[] = {
      {9, key::kLeft, 9}, {9, key::kRight, 9}, {3, key::kRight, 12}, {3, key::kLeft, 12}, {17, key::kLeft, 8},
      {10, key::kRight, 1}, {1, key::kUp, 17}, {17, key::kDown, 1}, {5, key::kDown, 6}, {5, key::kUp, 4},
  };
  // Left and Right both pair item n with n + 9, wrapping, so 3 goes to 12 either way, 17 to 8 and
  // 10 to 1, while 9 has no partner and stays; Up and Down wrap between 1 and 17.
  for (const Case& c : cases) EXPECT_EQ(MenuMove(c.from, c.key), c.to) << c.from << " key " << int(c.key);
}

}  // namespace
