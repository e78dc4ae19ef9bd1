// ASCII letters and digits whatever the locale (the C library's isalpha and toupper follow
// it): for DOS names, AT commands, escape sequences, typed keys and fields.
#pragma once

namespace kit {

constexpr bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// a..z to A..Z; anything else as it is. For char, uint8_t and int alike.
template <class C>
constexpr C Upper(C c) {
  return (c >= 'a' && c <= 'z') ? C(c - 32) : c;
}

}  // namespace kit
