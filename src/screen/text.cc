/*
 * Fixed-width string formatting plus small number and bit helpers. The padding, repeating and
 * centring results are capped at 255 characters (kMaxLen), and a width of zero or less gives an
 * empty string. The number parsers skip any character that is not a digit instead of failing.
 */
#include "screen/text.hh"

#include <algorithm>

#include "kit/text/ascii.hh"

namespace quorel::text {

namespace {
constexpr int kMaxLen = 255;
std::string Cap(std::string s) {
  if (s.size() > kMaxLen) s.resize(kMaxLen);
  return s;
}
}  // namespace

std::string Repeat(char c, int n) { return n > 0 ? std::string(size_t(std::min(n, kMaxLen)), c) : std::string(); }

std::string PadLeft(std::string_view s, int n, char fill) {
  if (n <= 0) return {};
  n = std::min(n, kMaxLen);
  // A string that is too long keeps its rightmost n characters: PadLeft("12345", 3, ' ') gives
  // "345".
  if (int(s.size()) >= n) return std::string(s.substr(s.size() - size_t(n)));
  return std::string(size_t(n) - s.size(), fill) + std::string(s);
}

std::string PadRight(std::string_view s, int n, char fill) {
  if (n <= 0) return {};
  n = std::min(n, kMaxLen);
  // Here the leftmost n characters are kept instead.
  if (int(s.size()) >= n) return std::string(s.substr(0, size_t(n)));
  return std::string(s) + std::string(size_t(n) - s.size(), fill);
}

std::string Centre(std::string_view s, int n) {
  if (n <= 0) return {};
  n = std::min(n, kMaxLen);
  int len = int(s.size());
  // Any odd space goes on the right: "ab" in 5 gives " ab  ". Text longer than n gets no padding
  // and is cut only at 255, not at n.
  std::string out = Repeat(' ', (n - len) / 2) + std::string(s);
  if (int(out.size()) < n) out += Repeat(' ', n - int(out.size()));
  return Cap(out);
}

std::string StripLeading(std::string_view s, char c) {
  size_t i = 0;
  while (i < s.size() && s[i] == c) ++i;
  return std::string(s.substr(i));
}

std::string RemoveChar(std::string_view s, char c) {
  std::string out;
  for (char x : s)
    if (x != c) out.push_back(x);
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = kit::Upper(c);
  return out;
}

std::string Truncate(std::string_view s, int n) {
  if (n <= 0) return {};
  return std::string(s.substr(0, std::min(s.size(), size_t(n))));
}

std::string ZeroPad(int16_t v, int n) {
  // The value is negated as an int so that -32768 does not overflow. The sign is not counted in n:
  // ZeroPad(-5, 3) gives "-005".
  int mag = v < 0 ? -int(v) : int(v);
  std::string digits = std::to_string(mag);
  if (int(digits.size()) < n) digits = std::string(size_t(n) - digits.size(), '0') + digits;
  return v < 0 ? "-" + digits : digits;
}

std::string HexWord(uint16_t v) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s(4, '0');
  // The string is filled from the right, one hex digit per four bits: 0x1A gives "001A".
  for (int i = 3; i >= 0; --i, v = uint16_t(v >> 4)) s[size_t(i)] = kHex[v & 0xF];
  return s;
}

uint16_t HexValue(std::string_view s) {
  uint16_t v = 0;
  for (char c : s) {
    // Characters that are not hex digits are skipped, and more than four digits wrap modulo 65536.
    int d = kit::IsDigit(c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (d >= 0) v = uint16_t(v * 16 + d);
  }
  return v;
}

uint16_t DigitsValue(std::string_view s) {
  uint16_t v = 0;
  for (char c : s)
    if (kit::IsDigit(c)) v = uint16_t(v * 10 + (c - '0'));
  return v;
}

std::string DrivePrefix(std::string_view s) { return (s.size() >= 2 && s[1] == ':') ? std::string(s.substr(0, 2)) : std::string(); }

int16_t Min(int16_t a, int16_t b) { return a < b ? a : b; }
int16_t Max(int16_t a, int16_t b) { return a > b ? a : b; }

int16_t PageCount(int16_t a, int16_t b) {
  if (a <= 0) return 1;
  if (b <= 0) return 1;  // a zero step would never end
  // Rounds up: 25 items in steps of 10 give 3 pages.
  return int16_t((a + b - 1) / b);
}

// Bit numbers outside 0..15 read as false, and BitSet then returns v unchanged.
bool BitTest(uint16_t v, int n) { return n >= 0 && n <= 15 && ((v >> n) & 1); }
uint16_t BitSet(uint16_t v, int n) { return (n >= 0 && n <= 15) ? uint16_t(v | (1u << n)) : v; }

}  // namespace quorel::text
