// ASCII classes at their edges, and bytes above 127 (CP437 letters such as 0x82) left alone.
#include <gtest/gtest.h>

#include <cstdint>

#include "kit/text/ascii.hh"

TEST(Ascii, EdgesOfTheClasses) {
  struct Case {
    uint8_t c;
    bool letter, digit;
    uint8_t upper;
  };
  // Each letter and digit range with the character just before and after it, then bytes above 127,
  // which must not count as letters nor change in Upper.
  const Case cases[] = {
      {'@', false, false, '@'}, {'A', true, false, 'A'},  {'Z', true, false, 'Z'},  {'[', false, false, '['},
      {'`', false, false, '`'}, {'a', true, false, 'A'},  {'z', true, false, 'Z'},  {'{', false, false, '{'},
      {'/', false, false, '/'}, {'0', false, true, '0'},  {'9', false, true, '9'},  {':', false, false, ':'},
      {0x82, false, false, 0x82}, {0xE1, false, false, 0xE1}, {0xFF, false, false, 0xFF},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.c));
    EXPECT_EQ(kit::IsLetter(k.c), k.letter);
    // Where char is signed these bytes arrive as negative values, and the char overloads must
    // still give the same answers.
    EXPECT_EQ(kit::IsLetter(char(k.c)), k.letter);
    EXPECT_EQ(kit::IsDigit(char(k.c)), k.digit);
    EXPECT_EQ(kit::Upper(k.c), k.upper);
    EXPECT_EQ(kit::Upper(char(k.c)), char(k.upper));
  }
}
