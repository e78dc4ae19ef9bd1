/*
 * Tests HotKeyFilter, which stands between typed bytes and the program: it takes Alt-= out of the
 * stream, both as Esc followed by = and as the single meta byte 0xbd outside a UTF-8 character,
 * and counts each one as a hot key. A table drives Feed over a whole input at time 0 and, in some
 * cases, Expire at a later time. Two further tests cover an Esc whose = comes in a later read, the
 * deadline that gives, and what happens to a held Esc when the filter is switched off.
 */
#include "kit/resident/hot_key.hh"

#include <gtest/gtest.h>

namespace {

using kit::resident::HotKeyFilter;

struct Case {
  const char* name;
  bool utf8;
  std::string typed;         // all at once, at time 0
  int64_t thenAtMs;          // Expire() called then (-1: not)
  std::string child;         // what the program gets
  // How many hot keys the filter reported over the whole input.
  int hotKeys;
};

// Feeds typed in one piece, restarting after each hot key, then lets the clock run.
std::pair<std::string, int> TypeAll(HotKeyFilter& f, const std::string& typed, int64_t nowMs) {
  std::string out;
  int hot = 0;
  auto* data = reinterpret_cast<const uint8_t*>(typed.data());
  size_t used = 0;
  while (used < typed.size()) {
    bool h = false;
    // Feed returns how many bytes it took and sets h when a hot key ended that stretch, so two
    // keys need at least two calls: "\x1b=\x1b=" counts 2.
    used += f.Feed(data + used, typed.size() - used, nowMs, out, &h);
    hot += h;
  }
  return {out, hot};
}

TEST(HotKeyFilter, TakesOnlyAltEquals) {
  const Case cases[] = {
      {"esc equals", true, "\x1b=", -1, "", 1},
      {"esc equals between text", true, "ab\x1b=cd", -1, "abcd", 1},
      {"meta form", false, "x\xbdy", -1, "xy", 1},
      {"meta form alone in utf-8", true, "\xbd", -1, "", 1},
      {"one half sign is text", true, "\xc2\xbd", -1, "\xc2\xbd", 0},
      {"three-byte character ending in 0xbd", true, "\xe7\xbd\xbd", -1, "\xe7\xbd\xbd", 0},
      {"broken character then meta", true, "\xc2" "a\xbd", -1, "\xc2" "a", 1},
      {"arrow key", true, "\x1b[A", -1, "\x1b[A", 0},
      {"alt-x", true, "\x1b" "x", -1, "\x1bx", 0},
      {"esc esc equals", true, "\x1b\x1b=", -1, "\x1b", 1},
      {"two hot keys", true, "\x1b=\x1b=", -1, "", 2},
      {"lone esc held", true, "\x1b", 49, "", 0},
      {"lone esc after the delay", true, "\x1b", 50, "\x1b", 0},
      {"plain equals", true, "a=b", -1, "a=b", 0},
  };
  for (const Case& c : cases) {
    // UTF-8 mode on or off, and a 50 ms wait for the byte after an Esc.
    HotKeyFilter f(c.utf8, 50);
    auto [out, hot] = TypeAll(f, c.typed, 0);
    // A held Esc is released only once the deadline is reached: at 49 it stays held, and at 50 (0
    // + 50) it goes out.
    if (c.thenAtMs >= 0) f.Expire(c.thenAtMs, out);
    EXPECT_EQ(out, c.child) << c.name;
    EXPECT_EQ(hot, c.hotKeys) << c.name;
  }
}

TEST(HotKeyFilter, EscapeAcrossReadsAndTheDeadline) {
  HotKeyFilter f(true, 50);
  std::string out;
  bool hot = false;
  const uint8_t esc = 0x1b, eq = '=';
  f.Feed(&esc, 1, 100, out, &hot);
  // Esc at 100 plus the 50 ms wait gives 150; the = at 140 comes before that, so the two bytes
  // make one hot key.
  EXPECT_EQ(f.Deadline(), 150);
  f.Feed(&eq, 1, 140, out, &hot);  // the second half of the key in a later read
  EXPECT_TRUE(hot);
  EXPECT_EQ(out, "");
  // -1 means no Esc is held any more.
  EXPECT_EQ(f.Deadline(), -1);
}

TEST(HotKeyFilter, OffPassesEverythingAndLetsAHeldEscGo) {
  HotKeyFilter f(true, 50);
  std::string out;
  bool hot = false;
  const uint8_t esc = 0x1b;
  f.Feed(&esc, 1, 0, out, &hot);
  // Switching off lets the held Esc go into out, so out and more together make the whole stream.
  f.SetEnabled(false);
  auto [more, hots] = TypeAll(f, "=\x1b=\xbd", 1);
  EXPECT_EQ(out + more, "\x1b=\x1b=\xbd");
  EXPECT_EQ(hots, 0);
}

}  // namespace
