/*
 * Tests the directory listing. Each case fills the scratch directory, queues a pattern line and
 * keys at virtual times, and runs ShowDirectory. It then checks the screens caught just before
 * each key for names, columns, colours and paging. ListingPattern and ListDirectory are also
 * called directly to see which names a typed pattern selects.
 */
#include <sys/stat.h>

#include <cstdio>

#include "util/directory.hh"
#include "util_fixture.hh"

using namespace quorel;
using namespace util_test;

namespace {

// Three digits keep text order and number order the same, e.g. 7 gives "F007.TXT".
std::string Name(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "F%03d.TXT", i);
  return buf;
}

}  // namespace

TEST_F(UtilTest, PagesTurnAndStopAtTheEnds) {
  // Written from 129 down, so a sorted listing cannot come from creation order.
  for (int i = 129; i >= 0; --i) h.dir.Write(Name(i), "x");
  Line("");
  int down1 = Keys({kPgDn});
  int down2 = Keys({kPgDn});
  int up1 = Keys({kPgUp});
  int up2 = Keys({kPgUp});
  int esc = Keys({kEsc});
  ShowDirectory(app);
  // Names fill rows left to right, five to a row from column 5 in steps of 15, over rows 12 to 24,
  // so a page holds 65. F064 is index 64: row 12 + 64 / 5 = 24, column 5 + 15 * 4 = 65.
  EXPECT_EQ(ListingPages(130), 2);
  const Screen& page1 = Before(down1);
  EXPECT_EQ(page1.Text(5, 12, 12), "F000.TXT    ");
  EXPECT_EQ(page1.Text(20, 12, 12), "F001.TXT    ");
  EXPECT_EQ(page1.Text(65, 24, 12), "F064.TXT    ");
  EXPECT_EQ(page1.Text(21, 9, 3), "*.*");
  const Screen& page2 = Before(down2);
  EXPECT_EQ(page2.Text(5, 12, 12), "F065.TXT    ");
  EXPECT_EQ(page2.Text(65, 24, 12), "F129.TXT    ");
  // Before(up1) is the screen after the second PgDn was handled.
  EXPECT_EQ(Before(up1).Body(), page2.Body());         // PgDn on the last page
  EXPECT_EQ(Before(up2).Text(5, 12, 12), "F000.TXT    ");
  EXPECT_EQ(Before(esc).Body(), Before(up2).Body());  // PgUp on the first page
  // The key line says what the keys do.
  EXPECT_EQ(page1.Text(4, 10, 73), " [PageUp] Previous Page         [PageDn] Next Page             [Esc] Exit");
  // One cell inside each of the three key names.
  EXPECT_EQ(page1.Attr(6, 10), kit::Attr(1, 7));
  EXPECT_EQ(page1.Attr(37, 10), kit::Attr(1, 7));
  EXPECT_EQ(page1.Attr(68, 10), kit::Attr(1, 7));
}

TEST_F(UtilTest, ListingShowsVisibleNamesSortedInTheirColours) {
  // The expected order A.TXT, LLL…, b.txt is byte order with uppercase first, not a case-blind
  // order.
  h.dir.Write("b.txt", "1");
  h.dir.Write("A.TXT", "1");
  h.dir.Write(".hidden", "1");
  h.dir.Write("ro.txt", "1");
  chmod("ro.txt", 0444);
  mkdir("sub", 0755);
  // A 204-character name is cut to 11 characters and a '~' in its 12-cell column.
  h.dir.Write(std::string(200, 'L') + ".txt", "1");
  int esc = (Line("A:"), Keys({kEsc}));
  ShowDirectory(app);
  const Screen& s = Before(esc);
  EXPECT_EQ(s.Text(21, 9, 5), "A:*.*");
  struct Want {
    const char* cells;
    uint8_t attr;
  };
  const Want want[] = {
      {"A.TXT       ", kit::Attr(7, 1)}, {"LLLLLLLLLLL~", kit::Attr(7, 1)}, {"b.txt       ", kit::Attr(7, 1)},
      {"ro.txt      ", kit::Attr(4, 15)}, {"sub         ", kit::Attr(1, 7)},
  };
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(s.Text(5 + 15 * k, 12, 12), want[k].cells);
    EXPECT_EQ(s.Attr(5 + 15 * k, 12), want[k].attr) << want[k].cells;
  }
  EXPECT_EQ(s.Text(5, 13, 12), "            ");  // nothing more: no dot names
  EXPECT_EQ(app.util.lastUtilityName, "A:");
}

TEST_F(UtilTest, ListingPatterns) {
  h.dir.Write("one.txt", "");
  h.dir.Write("two.doc", "");
  mkdir("sub", 0755);
  h.dir.Write("sub/inner.txt", "");
  struct Case {
    const char* typed;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"", {"one.txt", "sub", "two.doc"}},
      {"c:", {"one.txt", "sub", "two.doc"}},
      {"*.TXT", {"one.txt"}},
      {"SUB\\*.*", {"inner.txt"}},
      {"[ot]*", {}},  // brackets are no wildcards here
      {"*.zip", {}},
      {"nodir\\*.*", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const ListedName& n : ListDirectory(ListingPattern(c.typed))) got.push_back(n.name);
    EXPECT_EQ(got, c.names) << c.typed;
  }
}

TEST_F(UtilTest, NothingFoundWarnsAndTheScreenComesBack) {
  std::vector<uint8_t> before = h.kit.screen().SaveAll();
  Line("*.zip");
  CatchLater();
  ShowDirectory(app);
  EXPECT_TRUE(Caught().Shows("* * *  WARNING !   File Not Found  * * *"));
  EXPECT_EQ(h.kit.screen().SaveAll(), before);
  Keys({kEsc});  // Esc at the pattern
  ShowDirectory(app);
  EXPECT_EQ(h.kit.screen().SaveAll(), before);
  EXPECT_EQ(app.util.lastUtilityName, "*.zip");
}
