/*
 * Tests the text helpers: padding and formatting of strings, and parsing of numbers and bit
 * operations, each against fixed expected values.
 */
#include <gtest/gtest.h>

#include "screen/text.hh"

using namespace quorel::text;

TEST(TextHelpers, Formatting) {
  struct Case {
    std::string got, want;
  };
  // Padding cuts input that is too long, with PadLeft keeping the right end and PadRight the left.
  // Centre puts the odd space on the right (7 - 2 = 5: two left, three right) and returns text
  // wider than the width unchanged.
  const Case cases[] = {
      {Repeat('-', 3), "---"},
      {Repeat('-', -1), ""},
      {PadLeft("12", 4, '0'), "0012"},
      {PadLeft("12345", 3, ' '), "345"},
      {PadLeft("x", 0, ' '), ""},
      {PadRight("ab", 4, '.'), "ab.."},
      {PadRight("abcdef", 3, ' '), "abc"},
      {Centre("ab", 7), "  ab   "},
      {Centre("abcdef", 3), "abcdef"},
      {Centre("a", -2), ""},
      {StripLeading("  x y", ' '), "x y"},
      {RemoveChar("a-b-c", '-'), "abc"},
      {Upper("abc1z{"), "ABC1Z{"},
      {Truncate("hello", 2), "he"},
      {ZeroPad(7, 2), "07"},
      {ZeroPad(123, 2), "123"},
      {ZeroPad(-5, 3), "-005"},
      {HexWord(0x3E8), "03E8"},
      {HexWord(0xABCD), "ABCD"},
      {DrivePrefix("C:\\X"), "C:"},
      {DrivePrefix("AB"), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(TextHelpers, Numbers) {
  EXPECT_EQ(HexValue("3e8"), 0x3E8);
  // Characters that are not hex digits are skipped.
  EXPECT_EQ(HexValue("G3E8"), 0x3E8);
  EXPECT_EQ(HexValue("12345"), 0x2345);  // 16 bits
  EXPECT_EQ(DigitsValue("1a2;3"), 123);
  EXPECT_EQ(PageCount(0, 13), 1);
  EXPECT_EQ(PageCount(13, 13), 1);
  // PageCount rounds up, so 14 rows at 13 a page make 2, and it never gives less than 1.
  EXPECT_EQ(PageCount(14, 13), 2);
  EXPECT_EQ(PageCount(-4, 13), 1);
  EXPECT_EQ(Min(-3, 2), -3);
  EXPECT_EQ(Max(-3, 2), 2);
  EXPECT_TRUE(BitTest(0x8000, 15));
  // Bit 16 is out of range: BitTest gives false and BitSet sets nothing.
  EXPECT_FALSE(BitTest(0xFFFF, 16));
  EXPECT_EQ(BitSet(0, 3), 8);
  EXPECT_EQ(BitSet(0, 16), 0);
}
