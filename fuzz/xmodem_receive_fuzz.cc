// The XMODEM receiver fed arbitrary bytes from the line (CRC kind 1). Oracle: the file it
// writes is a whole number of 128-byte blocks, and each block came on the line followed by
// its good check.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app.hh"
#include "kit/host/virtual_host.hh"
#include "kit/kit.hh"
#include "kit/serial/serial.hh"
#include "kit/serial/serial_line.hh"
#include "xfer/xmodem.hh"
#include "xfer/xmodem_receive.hh"

namespace {

// The whole fuzz input for this run, kept at file scope because FuzzLine is built by Open, which
// is given no data; each run assigns it afresh.
std::string input;

// Hands the whole input over once the receiver has asked for the start.
class FuzzLine : public kit::SerialLine {
 public:
  int Fd() const override { return -1; }
  short Wanted(kit::ByteRing&, kit::ByteRing&, uint16_t&) override { return 0; }
  // Any byte the receiver sends counts as its request to start, and is then dropped. From then on,
  // each pump puts as much of the remaining input into rx as it will take. given_ carries the
  // position across pumps, so the input is delivered once, in order, over as many pumps as rx
  // needs.
  void Pump(kit::ByteRing& rx, kit::ByteRing& tx, uint16_t&) override {
    if (!tx.Empty()) asked_ = true;
    tx.Clear();
    if (asked_ && given_ < input.size())
      given_ += rx.Put(reinterpret_cast<const uint8_t*>(input.data()) + given_, input.size() - given_);
  }
  bool Lost() const override { return false; }
  std::string Error() const override { return ""; }
  kit::LineParameters Apply(const kit::LineParameters& p) override { return p_ = p; }
  kit::LineParameters Current() override { return p_; }
  uint8_t ModemBits() override { return 0xB0; }
  void SetBreak(bool) override {}
  void FlushInput() override {}
  void FlushOutput() override {}

 private:
  bool asked_ = false;
  size_t given_ = 0;
  kit::LineParameters p_;
};

// Reports success and hands back a new FuzzLine, so each line opened starts with nothing asked and
// nothing given.
std::unique_ptr<kit::SerialLine> Open(kit::Host&, int* code, std::string*) {
  *code = 0;
  return std::make_unique<FuzzLine>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs once per process: it makes a fresh temporary directory and moves into it, so f.bin is
  // written there. If either step fails, every run returns at once.
  static bool inDir = [] {
    char tmpl[] = "/tmp/xmodem-fuzz-XXXXXX";
    return mkdtemp(tmpl) && chdir(tmpl) == 0;
  }();
  if (!inDir) return 0;
  input.assign(reinterpret_cast<const char*>(data), size);
  // Points COM1 at the modem line and installs Open as its opener, so the port opened below is
  // served by a FuzzLine.
  setenv("QUOREL_COM1", "modem", 1);
  kit::SetModemLineOpener(Open);
  kit::HeadlessKit k;
  quorel::App app(k);
  app.setup.portNumber = 1;
  k.serial().OpenPort(1, 1 << 16, 256, 0, 0);
  quorel::XmodemParams& p = app.xfer.transferParams;
  quorel::XmodemInit(app, 1, p);
  quorel::XmodemSelectCrc(app, 1, p);
  // A small retry limit lets the receiver give up soon on input that stops or stays bad.
  p.retryLimit = 2;
  uint16_t counter = 0;
  quorel::XmodemReceive(app, "f.bin", p, counter);
  std::ifstream f("f.bin", std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(f)), {});
  if (got.size() % 128 != 0) abort();
  for (size_t at = 0; at < got.size(); at += 128) {
    std::string block = got.substr(at, 128);
    uint16_t check = 0;
    // Each 128-byte block, followed by its two check bytes high byte first (130 bytes in all),
    // must appear somewhere in the raw input.
    quorel::ComputeCheck(app, reinterpret_cast<const uint8_t*>(block.data()), p, &check);
    block.push_back(char(check >> 8));
    block.push_back(char(check));
    if (input.find(block) == std::string::npos) abort();
  }
  // Removes the file so the next run's file holds only that run's blocks.
  unlink("f.bin");
  return 0;
}
