// Text formatting helpers; strings hold at most 255 characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorel::text {

// Builds the string from at most 255 copies of c.
std::string Repeat(char c, int n);
std::string PadLeft(std::string_view s, int n, char fill);
std::string PadRight(std::string_view s, int n, char fill);
std::string Centre(std::string_view s, int n);
std::string StripLeading(std::string_view s, char c);
std::string RemoveChar(std::string_view s, char c);
std::string Upper(std::string_view s);
std::string Truncate(std::string_view s, int n);
std::string ZeroPad(int16_t v, int n);
std::string HexWord(uint16_t v);
// Reads hex digits in either case and ignores any other character.
uint16_t HexValue(std::string_view s);
uint16_t DigitsValue(std::string_view s);
// Returns the "X:" drive part at the start of s, or an empty string when there is none.
std::string DrivePrefix(std::string_view s);
int16_t Min(int16_t a, int16_t b);
int16_t Max(int16_t a, int16_t b);
// Gives the number of pages of b items needed for a items, and never less than 1.
int16_t PageCount(int16_t a, int16_t b);
bool BitTest(uint16_t v, int n);
uint16_t BitSet(uint16_t v, int n);

}  // namespace quorel::text
