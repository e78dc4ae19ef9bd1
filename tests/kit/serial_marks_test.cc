// The driver's error marks taken out of the received stream, also where a read splits a mark.
#include <gtest/gtest.h>

#include <string>

#include "kit/serial/serial.hh"
#include "kit/serial/serial_marks.hh"

namespace {

namespace ks = kit::serial;

struct MarkCase {
  const char* name;
  std::string in;    // as the driver gives it
  std::string out;   // what the port receives
  uint16_t status;   // bits or-ed into the status word
};

// Unmarks in, cut after `split` bytes into two reads.
std::string UnmarkSplit(const std::string& in, size_t split, uint16_t* status) {
  kit::MarkState s;
  std::string out;
  for (const std::string& part : {in.substr(0, split), in.substr(split)}) {
    std::string buf(part.size() + 1, '\0');
    size_t n = kit::Unmark(s, reinterpret_cast<const uint8_t*>(part.data()), part.size(),
                           reinterpret_cast<uint8_t*>(buf.data()), status);
    out += buf.substr(0, n);
  }
  return out;
}

TEST(SerialMarks, BreaksParityErrorsAndDataFF) {
  const MarkCase cases[] = {
      {"plain data", "AB\x01", "AB\x01", 0},
      {"FF FF is a data byte FF", "A\xff\xff" "B", "A\xff" "B", 0},
      {"FF 00 00 is a break", std::string("A\xff\0\0B", 5), "AB", ks::kBreak},
      {"FF 00 c is c with a parity or framing error", std::string("A\xff\0" "cB", 5), "AcB", ks::kLineError},
      {"both in one read", std::string("\xff\0\0\xff\0x", 6), "x", ks::kBreak | ks::kLineError},
      {"an FF the driver did not mark is kept with its follower", "\xff" "AB", "\xff" "AB", 0},
      {"FF FF FF FF is two FFs", "\xff\xff\xff\xff", "\xff\xff", 0},
  };
  for (const MarkCase& c : cases) {
    for (size_t split = 0; split <= c.in.size(); ++split) {
      SCOPED_TRACE(std::string(c.name) + ", split after " + std::to_string(split));
      uint16_t status = 0;
      EXPECT_EQ(UnmarkSplit(c.in, split, &status), c.out);
      EXPECT_EQ(status, c.status);
    }
  }
}

TEST(SerialMarks, AnUnfinishedMarkGivesNothingYet) {
  kit::MarkState s;
  uint8_t out[4];
  uint16_t status = 0;
  const uint8_t ff = 0xFF, zero = 0;
  EXPECT_EQ(kit::Unmark(s, &ff, 1, out, &status), 0u);
  EXPECT_EQ(kit::Unmark(s, &zero, 1, out, &status), 0u);
  EXPECT_EQ(status, 0);
  // A byte still to come decides: here a break, reported only now.
  EXPECT_EQ(kit::Unmark(s, &zero, 1, out, &status), 0u);
  EXPECT_EQ(status, ks::kBreak);
  EXPECT_EQ(s.step, kit::MarkState::kData);
}

}  // namespace
