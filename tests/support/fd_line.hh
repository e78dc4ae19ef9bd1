// Any non-blocking descriptor (a pty master or slave, one end of a socketpair) as a serial
// line, for transfers between two ends in one process. Set FdLineNext() to the descriptor,
// install OpenFdLine as the "modem" opener, then open the port.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "kit/serial/ring_io.hh"
#include "kit/serial/serial_line.hh"

namespace testing_support {

class FdLine : public kit::SerialLine {
 public:
  FdLine(int fd, kit::FdKind kind) : fd_(fd), kind_(kind) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }
  int Fd() const override { return lost_ ? -1 : fd_; }
  short Wanted(kit::ByteRing& rx, kit::ByteRing& tx, uint16_t&) override {
    return short((rx.Space() > 0 ? POLLIN : 0) | (tx.Empty() ? 0 : POLLOUT));
  }
  void Pump(kit::ByteRing& rx, kit::ByteRing& tx, uint16_t& status) override {
    if (lost_) return;
    int e = kit::WriteFromRing(fd_, tx, kind_);
    if (e == 0) e = kit::ReadIntoRing(fd_, rx, kind_);
    if (e != 0) {
      lost_ = true;
      status |= kit::serial::kLost;
    }
  }
  bool Lost() const override { return lost_; }
  std::string Error() const override { return lost_ ? "line gone" : ""; }
  kit::LineParameters Apply(const kit::LineParameters& p) override { return params_ = p; }
  kit::LineParameters Current() override { return params_; }
  uint8_t ModemBits() override { return 0xB0; }
  void SetBreak(bool) override {}
  void FlushInput() override {}
  void FlushOutput() override {}

 private:
  int fd_;
  kit::FdKind kind_;
  bool lost_ = false;
  kit::LineParameters params_;
};

inline int& FdLineNext() {
  static int fd = -1;
  return fd;
}
inline kit::FdKind& FdLineKind() {
  static kit::FdKind kind = kit::FdKind::kSocket;
  return kind;
}
inline std::unique_ptr<kit::SerialLine> OpenFdLine(kit::Host&, int* code, std::string*) {
  *code = 0;
  return std::make_unique<FdLine>(FdLineNext(), FdLineKind());
}

}  // namespace testing_support
