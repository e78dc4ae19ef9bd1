/*
 * Rewrites a phonebook number before dialling, using the three digits just before its first ")".
 * ScanAreaCode walks left from that parenthesis and collects exactly three digits up to a "(". It
 * also records whether the nearest digit before the "(" is a 1. PrepareDialString then handles two
 * cases. If the digits equal the local code, it erases the parentheses, the three digits and that
 * 1. Otherwise, when asked to, it inserts a 1 before the "(". A number the scan cannot use comes
 * back as typed, cut to kDialStringMax.
 */
#include "phonebook/dial_string.hh"

#include <algorithm>
#include <functional>
#include <vector>

#include "kit/text/ascii.hh"

namespace quorel {

namespace {

// What the leftward scan from the first ")" found.
struct AreaCodeScan {
  bool usable = false;
  size_t digitAt[3] = {};   // rightmost digit first
  size_t openAt = 0;        // the "("
  bool hasOne = false;      // a long-distance "1" before the "("
  size_t oneAt = 0;
};

AreaCodeScan ScanAreaCode(const std::string& s, size_t closeAt) {
  AreaCodeScan scan;
  int digits = 0;
  for (size_t i = closeAt; i-- > 0;) {
    char c = s[i];
    if (kit::IsDigit(c)) {
      // Non-digits between the digits, such as spaces, are skipped; only a fourth digit before the
      // "(" spoils the scan.
      if (digits == 3) return scan;  // a fourth digit
      scan.digitAt[digits++] = i;
    } else if (c == '(') {
      if (digits != 3) return scan;
      scan.openAt = i;
      for (size_t j = i; j-- > 0;) {
        if (!kit::IsDigit(s[j])) continue;
        // Only the nearest digit before the "(" counts: "1 (305)" and "91(305)" both note a 1,
        // while "12(305)" finds the 2 and notes none.
        if (s[j] == '1') scan.hasOne = true, scan.oneAt = j;
        break;
      }
      scan.usable = true;
      return scan;
    }
  }
  return scan;  // no "(" before the ")"
}

}  // namespace

std::string PrepareDialString(std::string_view number, int localAreaCode, bool addLongDistanceOne) {
  std::string s(number.substr(0, kDialStringMax));
  if (localAreaCode == 0) return s;
  size_t closeAt = s.find(')');
  if (closeAt == std::string::npos) return s;
  AreaCodeScan scan = ScanAreaCode(s, closeAt);
  if (!scan.usable) return s;
  int code = 0;
  // digitAt holds the rightmost digit first, so k runs from 2 down to 0: for "(305)" the value
  // builds as 3, 30, 305.
  for (int k = 2; k >= 0; --k) code = code * 10 + (s[scan.digitAt[k]] - '0');
  if (code == localAreaCode) {
    std::vector<size_t> drop{closeAt, scan.digitAt[0], scan.digitAt[1], scan.digitAt[2], scan.openAt};
    if (scan.hasOne) drop.push_back(scan.oneAt);
    // Erasing from the highest index down keeps the lower indices valid: "1 (305) 555-0123" with
    // 305 local loses indices 6, 5, 4, 3, 2 and 0 and becomes "  555-0123".
    std::sort(drop.begin(), drop.end(), std::greater<>());
    for (size_t at : drop) s.erase(at, 1);
    return s;
  }
  // A 1 already there, or the setting off, leaves the number alone; otherwise "(212) 555-0100"
  // becomes "1(212) 555-0100", and the resize keeps the added character within kDialStringMax.
  if (scan.hasOne || !addLongDistanceOne) return s;
  s.insert(s.begin() + std::ptrdiff_t(scan.openAt), '1');
  if (s.size() > kDialStringMax) s.resize(kDialStringMax);
  return s;
}

std::string PrepareDialString(App& app, int n) {
  const PhonebookEntry* e = app.phonebook.Entry(n);
  // An n outside 1..count gives an empty string.
  if (!e) return {};
  return PrepareDialString(e->phoneNumber.Text(), app.setup.localAreaCode, app.setup.addLongDistanceOne != 0);
}

}  // namespace quorel
