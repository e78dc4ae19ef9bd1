/*
 * Checks PrepareDialString against a table of typed number, local area code and add-one switch. A
 * bracketed three-digit local code is dropped together with a leading 1, and the blanks stay: "1
 * (305) 555-0123" becomes "  555-0123". Another three-digit code gets a 1 put before its bracket
 * when the switch is on, unless the nearest digit before it is already a 1. Other bracket shapes,
 * a local code of 0, and network addresses without brackets go out as typed.
 */
#include <gtest/gtest.h>

#include "phonebook/dial_string.hh"

namespace {

using quorel::PrepareDialString;

TEST(DialString, AreaCodesAndTheLongDistanceOne) {
  struct Case {
    const char* typed;
    int local;
    bool addOne;
    const char* dialled;
  };
  const Case cases[] = {
      {"(305)555-0123", 305, true, "555-0123"},
      {"(305)555-0123", 305, false, "555-0123"},
      {"1 (305) 555-0123", 305, true, "  555-0123"},
      {"1 (305) 555-0123", 305, false, "  555-0123"},
      {"(213) 555-0123", 305, true, "1(213) 555-0123"},
      {"(213) 555-0123", 305, false, "(213) 555-0123"},
      {"1-(213)555-0123", 305, true, "1-(213)555-0123"},
      {"9,(213)555-0123", 305, true, "9,1(213)555-0123"},
      {"(3 05) 555-0123", 305, true, "  555-0123"},
      {"(3 05) 555-0123", 305, false, "  555-0123"},
      {"(2134)555-0123", 305, true, "(2134)555-0123"},
      {"(71)555-0123", 305, true, "(71)555-0123"},
      {"305)555-0123", 305, true, "305)555-0123"},
      {"555-0123", 305, true, "555-0123"},
      {"(305)555-0123", 0, true, "(305)555-0123"},
      {"(007)555-0123", 7, false, "555-0123"},
      // Only the first ")" counts; a "1" further left than the nearest digit is not the prefix.
      {"(305)555(0)1", 305, true, "555(0)1"},
      {"1 9 (213) 555", 305, true, "1 9 1(213) 555"},
      // Network addresses have no parentheses and go out as typed.
      {"bbs.example.org:23", 305, true, "bbs.example.org:23"},
      {"127.0.0.1:2323", 305, true, "127.0.0.1:2323"},
  };
  // Each failure names the typed number and the local code it was checked with.
  for (const Case& c : cases)
    EXPECT_EQ(PrepareDialString(c.typed, c.local, c.addOne), c.dialled) << c.typed << " local " << c.local;
}

}  // namespace
