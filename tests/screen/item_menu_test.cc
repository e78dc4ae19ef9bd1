/*
 * Tests the item menu in two parts. One checks how Space, "+" and "-" step a value in a range. The
 * other checks how the highlight bar moves, wraps, restores the cells it covered, and hands other
 * keys to the callback.
 */
#include <gtest/gtest.h>

#include "screen/item_menu.hh"
#include "screen/keys.hh"
#include "support/menu_script.hh"

using namespace quorel;

// Space, "+" and "-" at the ends of a range, and from values outside it.
TEST(ItemMenu, ValueSteps) {
  struct Case {
    char key;
    int v, lo, hi, wrapTo, want;
  };
  // Space at hi goes to wrapTo, not lo, so 999 in 0..999 gives 1. Values outside the range also go
  // to wrapTo. "+" stops at hi and "-" at lo, and out-of-range values are clamped to the nearer
  // end: 300 in 0..8 gives 8 both ways, and -300 in 1..4 gives 1.
  const Case cases[] = {
      {' ', 8, 0, 8, 0, 0},   {' ', 3, 0, 8, 0, 4},     {' ', 999, 0, 999, 1, 1}, {' ', -5, 0, 8, 0, 0},
      {' ', 300, 1, 4, 1, 1}, {'+', 8, 0, 8, 0, 8},     {'+', 7, 0, 8, 0, 8},     {'+', 300, 0, 8, 0, 8},
      {'+', -300, 1, 4, 1, 1}, {'-', 0, 0, 8, 0, 0},    {'-', 1, 0, 8, 0, 0},     {'-', 300, 0, 8, 0, 8},
      {'-', -32768, 1, 3, 1, 1}, {' ', 32767, 0, 255, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.key << "' on " << c.v << " in " << c.lo << ".." << c.hi);
    int16_t v = int16_t(c.v);
    int16_t got = c.key == ' ' ? NextValue(v, c.lo, c.hi, c.wrapTo) : c.key == '+' ? ValueUp(v, c.lo, c.hi)
                                                                                  : ValueDown(v, c.lo, c.hi);
    EXPECT_EQ(got, c.want);
  }
}

// The bar wraps at both ends, puts back what it covered, and hands other keys to the screen.
TEST(ItemMenu, BarWrapsAndRestores) {
  testing_support::MenuScript s;
  for (int r = 10; r <= 12; ++r) s.h.kit.screen().ColourScreen(3, r, 10, kit::Attr(2, 1));
  ItemMenu m;
  m.items = 3;
  m.previousKey = key::kUp;
  m.nextKey = key::kDown;
  // Item n's bar is on row n + 9, so items 1 to 3 sit on rows 10 to 12.
  m.barOf = [](int n) { return MenuBar{n + 9, 3, 8, 12}; };
  m.labelColours = Colours{0, 15};
  m.valueColours = Colours{0, 7};
  std::string handed;
  m.onKey = [&](App&, int item, uint8_t k) {
    handed += std::to_string(item) + char(k);
    return k == 'Q' ? MenuAct::kLeave : MenuAct::kStay;
  };
  // Trace: Up from item 1 wraps to 3, and 'a' reaches onKey as "3A". Down wraps to 1 for "1B". Two
  // Downs come back to 3 for "3C". 'q' gives "3Q", and kLeave ends the menu.
  s.Keys("{U}a{D}b{D}{D}cq");
  RunItemMenu(s.app, m);
  EXPECT_EQ(handed, "3A1B3C3Q");
  // After one key (Up) the bar is on row 12, with label colours at column 3 and value colours at
  // column 8.
  EXPECT_EQ(s.SeenAttr(3, 12, 1), kit::Attr(0, 15));
  EXPECT_EQ(s.SeenAttr(8, 12, 1), kit::Attr(0, 7));
  EXPECT_EQ(s.SeenAttr(3, 10, 1), kit::Attr(2, 1)) << "item 1 given back";
  EXPECT_EQ(s.SeenAttr(13, 12, 1), s.SeenAttr(13, 12, 0)) << "nothing past the bar";
}
