// A program state on the real clock with COM1 open on a given line, ready for a transfer
// of the given check kind (0 checksum, 1 and 2 the CRCs), and file helpers.
#pragma once

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "app/app.hh"
#include "kit/serial/serial.hh"
#include "support/env_var.hh"
#include "support/real_time_kit.hh"
#include "xfer/xmodem.hh"

namespace xfer_test {

struct RealTimeEnd {
  RealTimeEnd(const std::string& line, int kind) : com1("QUOREL_COM1", line), app(kit) {
    app.setup.portNumber = 1;
    openCode = kit.serial().OpenPort(1, 8192, 8192, 0, 0);
    kit::LineParameters lp;
    lp.baudRate = 19200;
    kit.serial().SetLineParameters(1, lp);
    quorel::XmodemInit(app, 1, app.xfer.transferParams);
    if (kind > 0) quorel::XmodemSelectCrc(app, kind, app.xfer.transferParams);
  }
  quorel::XmodemParams& params() { return app.xfer.transferParams; }
  testing_support::EnvVar com1;
  testing_support::RealTimeKit kit;
  quorel::App app;
  int openCode = -1;
};

inline std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(gen() & 0xFF);
  return s;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The received bytes are the sent ones filled up to whole 128-byte blocks with `pad`.
inline bool SameWithPadding(const std::string& sent, const std::string& got, char pad) {
  size_t whole = (sent.size() + 127) / 128 * 128;
  if (got.size() != whole || got.compare(0, sent.size(), sent) != 0) return false;
  return got.find_first_not_of(pad, sent.size()) == std::string::npos;
}

}  // namespace xfer_test
