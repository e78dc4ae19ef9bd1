// The program's sender and receiver against lrzsz's rx and sx over a pty, checksum and CRC
// (lrzsz's CRC is the 0x1021 kind).
#include <gtest/gtest.h>

#include "peer_process.hh"
#include "support/paths.hh"
#include "transfer_fixture.hh"
#include "xfer/xmodem_receive.hh"
#include "xfer/xmodem_send.hh"

namespace {

using namespace xfer_test;

struct Case {
  size_t size;
  int kind;
};

class LrzszTest : public ::testing::TestWithParam<Case> {
 protected:
  testing_support::ScratchDir dir;
};

TEST_P(LrzszTest, SendsToRx) {
  const Case c = GetParam();
  // The seed comes from the size, so each case gets its own repeatable data; for example, size 129
  // seeds 136.
  const std::string data = RandomBytes(c.size, unsigned(c.size) + 7);
  WriteAll(dir.path() + "/out.bin", data);
  std::vector<std::string> argv = {"rx", "-q", "-b"};
  // rx is told to ask for CRC only when the program is set up for kind 1, so both ends use the
  // same check.
  if (c.kind == 1) argv.push_back("-c");
  argv.push_back("got.bin");
  PeerProcess rx(argv, dir.path());
  RealTimeEnd end(rx.SlavePath(), c.kind);
  ASSERT_EQ(end.openCode, 0);
  uint16_t counter = 0;
  EXPECT_EQ(quorel::XmodemSend(end.app, "out.bin", end.params(), counter), 0);
  // Blocks hold 128 bytes, so the counter must be the size rounded up to whole blocks: 129 bytes
  // gives (129+127)/128 = 2, and 0 bytes gives 0.
  EXPECT_EQ(counter, (c.size + 127) / 128);
  EXPECT_EQ(rx.Wait(), 0);
  const std::string got = ReadAll(dir.path() + "/got.bin");
  // An empty file yields no block, so there is nothing to pad; otherwise the file rx wrote must be
  // the data with the last block filled out with NUL.
  if (c.size == 0) EXPECT_TRUE(got.empty());
  else EXPECT_TRUE(SameWithPadding(data, got, '\0')) << "got " << got.size() << " bytes";
}

TEST_P(LrzszTest, ReceivesFromSx) {
  const Case c = GetParam();
  const std::string data = RandomBytes(c.size, unsigned(c.size) + 11);
  WriteAll(dir.path() + "/out.bin", data);
  PeerProcess sx({"sx", "-q", "-b", "out.bin"}, dir.path());
  RealTimeEnd end(sx.SlavePath(), c.kind);
  ASSERT_EQ(end.openCode, 0);
  uint16_t counter = 0;
  EXPECT_EQ(quorel::XmodemReceive(end.app, "got.bin", end.params(), counter), 0);
  EXPECT_EQ(sx.Wait(), 0);
  const std::string got = ReadAll(dir.path() + "/got.bin");
  // sx fills out the last block with 0x1A, and the program's receiver keeps those bytes in the
  // file.
  if (c.size == 0) EXPECT_TRUE(got.empty());
  else EXPECT_TRUE(SameWithPadding(data, got, '\x1A')) << "got " << got.size() << " bytes";
}

std::vector<Case> Cases() {
  std::vector<Case> all;
  // Every size runs with both kinds: 127, 128 and 129 sit on either side of one block boundary,
  // and 100000 spans many blocks.
  for (int kind : {0, 1})
    for (size_t size : {0, 1, 127, 128, 129, 100000}) all.push_back({size, kind});
  return all;
}

// Test names come out as, for example, Checksum0 or Crc129.
INSTANTIATE_TEST_SUITE_P(SizesAndKinds, LrzszTest, ::testing::ValuesIn(Cases()), [](const auto& info) {
  return std::string(info.param.kind ? "Crc" : "Checksum") + std::to_string(info.param.size);
});

}  // namespace
