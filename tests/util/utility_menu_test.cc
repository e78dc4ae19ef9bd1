/*
 * Checks the utility menu's highlight bar as arrow keys, h and x arrive, and that leaving restores
 * the screen.
 */
#include "util/utility_menu.hh"
#include "util_fixture.hh"

using namespace quorel;
using namespace util_test;

namespace {

int helpPage = -1;

// Gives the 1-based number of the one item drawn Attr(0, 15) on row 11. It gives 0 for none, and
// -1 for more than one, which a later hit cannot undo.
int Highlighted(const Screen& s) {
  int found = 0;
  for (int i = 0; i < 6; ++i)
    if (s.Attr(kUtilityItems[i].col, 11) == kit::Attr(0, 15)) found = found ? -1 : i + 1;
  return found;
}

}  // namespace

TEST_F(UtilTest, MenuMovesRunsHelpAndLeaves) {
  const kit::KeyEvent left = kit::Extended(kit::scan::kLeft), right = kit::Extended(kit::scan::kRight);
  app.showHelp = [](App&, int32_t page) { helpPage = page; };
  std::vector<uint8_t> before = h.kit.screen().SaveAll();
  int s1 = Keys({left});
  int s2 = Keys({right});
  int s3 = Keys({right, right, right});
  int s4 = Keys({kit::Plain('h')});
  int s5 = Keys({kit::Plain('x')});
  UtilityMenu(app);
  EXPECT_EQ(Highlighted(Before(s1)), 1);
  EXPECT_EQ(Before(s1).Text(12, 15, 40), " DIRECTORY: Display Disk Directory      ");
  EXPECT_EQ(Highlighted(Before(s2)), 6);  // Left from the first wraps to the last
  EXPECT_EQ(Before(s2).Text(12, 15, 40), "   EXIT   : Exit and Return to Main Menu");
  // Right from 6 wraps to 1, and three more Rights reach 4. After h the bar is on 5.
  EXPECT_EQ(Highlighted(Before(s3)), 1);
  EXPECT_EQ(Highlighted(Before(s4)), 4);
  EXPECT_EQ(Highlighted(Before(s5)), 5);
  EXPECT_EQ(helpPage, 2);
  EXPECT_EQ(h.kit.screen().SaveAll(), before);
}
