// The sender and the receiver, each in its own thread, over a link whose relay damages the
// bytes (both ways: blocks and answers) under a fixed seed: bits flipped, bytes lost, bytes
// doubled, the line stalled for seconds. Every run must end, on both sides, with the file
// whole (padding aside) or with the failure reported; what a failed receiver wrote is whole
// blocks of the file, in order.
//
// The 8-bit checksum lets about one damaged block in 256 through; such runs are counted and
// printed as the checksum's limit (the CRC kinds must have none).
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <thread>

#include "lockstep_link.hh"
#include "support/env_var.hh"
#include "support/paths.hh"
#include "transfer_fixture.hh"
#include "xfer/xmodem.hh"
#include "xfer/xmodem_receive.hh"
#include "xfer/xmodem_send.hh"

namespace {

using namespace xfer_test;

enum class Fault { kFlip, kDrop, kDuplicate, kStall };

// About one byte in kOneIn is hit, in either direction.
constexpr int kOneIn = 700;
constexpr int kRuns = 200;

struct Noise {
  Noise(Fault f, unsigned seed) : fault(f) {
    for (int d = 0; d < 2; ++d) rng[d].seed(seed * 2 + unsigned(d));
  }
  void operator()(int from, uint8_t b, int64_t now, Lockstep::Pipe& out) {
    std::mt19937& r = rng[from];
    int64_t& heldUntil = held[from];
    const bool hit = r() % kOneIn == 0;
    int64_t at = std::max(now, out.empty() ? now : out.back().first);
    switch (fault) {
      case Fault::kFlip:
        if (hit) b ^= uint8_t(1u << (r() % 8));
        break;
      case Fault::kDrop:
        if (hit) return;
        break;
      case Fault::kDuplicate:
        if (hit) out.emplace_back(at, b);
        break;
      case Fault::kStall:
        if (hit) heldUntil = now + 100 + int64_t(r() % 5000);
        at = std::max(at, heldUntil);
        break;
    }
    out.emplace_back(at, b);
  }
  Fault fault;
  std::mt19937 rng[2];
  int64_t held[2] = {0, 0};
};

struct End {
  End(Lockstep& link, int side, int kind) : kit(link, side), app(kit) {
    app.setup.portNumber = 1;
    kit.serial().OpenPort(1, 4096, 4096, 0, 0);
    kit::LineParameters lp;
    lp.baudRate = 19200;
    kit.serial().SetLineParameters(1, lp);
    quorel::XmodemInit(app, 1, app.xfer.transferParams);
    if (kind > 0) quorel::XmodemSelectCrc(app, kind, app.xfer.transferParams);
  }
  bool Shows(const std::string& text) {
    for (int r = 1; r <= 25; ++r) {
      std::string row;
      for (int c = 1; c <= 80; ++c) row.push_back(char(kit.screen().Get(c, r).ch));
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }
  LockstepKit kit;
  quorel::App app;
};

struct Outcome {
  int sent = -1, received = -1;
  bool senderReported = false, receiverReported = false;
};

Outcome RunOnce(Fault fault, unsigned seed, int kind, const std::string& data) {
  Noise noise(fault, seed);
  Lockstep link([&noise](int from, uint8_t b, int64_t now, Lockstep::Pipe& out) { noise(from, b, now, out); });
  End sender(link, 0, kind), receiver(link, 1, kind);
  Outcome o;
  std::thread rx([&] {
    link.Begin(1);
    uint16_t n = 0;
    o.received = quorel::XmodemReceive(receiver.app, "in.bin", receiver.app.xfer.transferParams, n);
    link.Leave(1);
  });
  link.Begin(0);
  uint16_t n = 0;
  o.sent = quorel::XmodemSend(sender.app, "out.bin", sender.app.xfer.transferParams, n);
  link.Leave(0);
  rx.join();
  o.senderReported = sender.Shows("File Transfer OK !  **") != sender.Shows("** File Transfer  FAILED  **");
  o.receiverReported = receiver.Shows("File Transfer OK !.") != receiver.Shows("** File Transfer  FAILED  **");
  return o;
}

TEST(XmodemFaults, EveryRunEndsWholeOrReportedNeverSilentlyCorrupted) {
  testing_support::ScratchDir dir;
  testing_support::EnvVar com1("QUOREL_COM1", "modem");
  kit::SetModemLineOpener(OpenLockstepLine);
  const struct {
    Fault fault;
    const char* name;
  } kinds[] = {{Fault::kFlip, "bits flipped"},
               {Fault::kDrop, "bytes lost"},
               {Fault::kDuplicate, "bytes doubled"},
               {Fault::kStall, "line stalled"}};
  for (const auto& k : kinds) {
    int whole = 0, failed = 0, checksumLimit = 0;
    for (int run = 0; run < kRuns; ++run) {
      const unsigned seed = unsigned(run) * 7919u + unsigned(k.fault) + 1;
      const int kind = run % 3;
      const std::string data = RandomBytes(std::mt19937(seed)() % 3000, seed);
      WriteAll("out.bin", data);
      std::remove("in.bin");
      SCOPED_TRACE(std::string(k.name) + ", run " + std::to_string(run) + ", check kind " + std::to_string(kind) +
                   ", " + std::to_string(data.size()) + " bytes");
      const Outcome o = RunOnce(k.fault, seed, kind, data);
      EXPECT_TRUE(o.senderReported && o.receiverReported);
      const std::string got = ReadAll("in.bin");
      if (o.received == 0) {
        if (SameWithPadding(data, got, '\0')) {
          ++whole;
        } else {
          // A block the 8-bit sum let through is still a block: the file keeps its length.
          EXPECT_EQ(kind, 0) << "silent corruption: received " << got.size() << " bytes";
          EXPECT_EQ(got.size(), (data.size() + 127) / 128 * 128) << "file cut short";
          checksumLimit += kind == 0;
        }
        continue;
      }
      ++failed;
      // Only blocks that passed their check were written, in order (the checksum aside).
      std::string padded = data;
      padded.resize((data.size() + 127) / 128 * 128, '\0');
      EXPECT_EQ(got.size() % 128, 0u);
      if (kind != 0) {
        EXPECT_TRUE(padded.compare(0, got.size(), got) == 0) << "written blocks differ";
      }
    }
    std::printf("%-14s %3d runs: %3d whole, %3d failed and reported, %d passed by the checksum\n", k.name, kRuns,
                whole, failed, checksumLimit);
    EXPECT_GT(whole, kRuns / 2) << "the noise is so thick that little is tested";
  }
}

}  // namespace
