// A tty device as a serial line: opened non-blocking and exclusively (UUCP lock and
// TIOCEXCL), switched to raw mode, and given back its own settings and freed of its lock
// when it closes. The line object is owned by its port, so a program that unwinds closes
// it too; a program killed by a signal has it put back by the emergency restore.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kit/host/term_signals.hh"
#include "kit/serial/serial_line.hh"
#include "kit/serial/ring_io.hh"
#include "kit/serial/serial_lock.hh"
#include "kit/serial/serial_termios.hh"

namespace kit {

namespace {

class TtyLine : public SerialLine {
 public:
  ~TtyLine() override;
  int Open(const std::string& path, std::string* error);

  int Fd() const override { return lost_ ? -1 : fd_; }
  short Wanted(ByteRing& rx, ByteRing& tx, uint16_t&) override {
    if (lost_) return 0;
    // Reading only when Pump would read: a ready descriptor it leaves alone would spin poll.
    return short((MarkedReadRoom(rx, marks_) > 0 ? POLLIN : 0) | (tx.Empty() ? 0 : POLLOUT));
  }
  void Pump(ByteRing& rx, ByteRing& tx, uint16_t& status) override;
  void Ready(short revents, ByteRing& rx, ByteRing& tx, uint16_t& status) override {
    Pump(rx, tx, status);
    // A descriptor that reports trouble but gives no error on read must not be polled again.
    if (!lost_ && (revents & (POLLHUP | POLLERR | POLLNVAL))) Lose("the device hung up", status);
  }
  bool Lost() const override { return lost_; }
  std::string Error() const override { return error_; }
  LineParameters Apply(const LineParameters& p) override;
  LineParameters Current() override;
  uint8_t ModemBits() override;
  int Unsent() override;
  void SetBreak(bool on) override {
    if (!lost_) ioctl(fd_, on ? TIOCSBRK : TIOCCBRK);
  }
  void FlushInput() override {
    if (!lost_) tcflush(fd_, TCIFLUSH);
    marks_ = MarkState{};
  }
  void FlushOutput() override {
    if (!lost_) tcflush(fd_, TCOFLUSH);
  }

 private:
  void Lose(const std::string& why, uint16_t& status) {
    lost_ = true;
    error_ = why;
    status |= serial::kLost;
  }
  int fd_ = -1;
  bool lost_ = false;
  std::string error_;
  termios original_{};
  LineParameters switches_;
  MarkState marks_;
  UucpLock lock_;
  int emergencySlot_ = -1;
};

int TtyLine::Open(const std::string& path, std::string* error) {
  int code = lock_.Acquire(path, error);
  if (code != serial::kOk) return code;
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    int e = errno;
    *error = path + ": " + std::strerror(e);
    lock_.Release();
    bool missing = e == ENOENT || e == ENODEV || e == ENXIO || e == ENOTDIR;
    return missing ? serial::kInvalidPort : serial::kCannotOpen;
  }
  if (!isatty(fd_) || tcgetattr(fd_, &original_) != 0) {
    *error = path + ": not a serial device";
    close(fd_);
    fd_ = -1;
    lock_.Release();
    return serial::kInvalidPort;
  }
  ioctl(fd_, TIOCEXCL);
  emergencySlot_ = term::ArmDevice(fd_, original_, lock_.Path());
  Apply(LineParameters{});
  return serial::kOk;
}

TtyLine::~TtyLine() {
  if (fd_ < 0) return;
  term::DisarmDevice(emergencySlot_);
  while (tcsetattr(fd_, TCSANOW, &original_) != 0 && errno == EINTR) {
  }
  ioctl(fd_, TIOCNXCL);
  close(fd_);
  lock_.Release();
}

void TtyLine::Pump(ByteRing& rx, ByteRing& tx, uint16_t& status) {
  if (lost_) return;
  if (int e = WriteFromRing(fd_, tx, FdKind::kFile)) {
    Lose(std::string("write: ") + std::strerror(e), status);
    return;
  }
  int e = ReadMarkedIntoRing(fd_, rx, marks_, &status);
  if (e == kEndOfStream) Lose("the device hung up", status);
  else if (e) Lose(std::string("read: ") + std::strerror(e), status);
}

LineParameters TtyLine::Apply(const LineParameters& p) {
  switches_ = p;
  termios t{};
  if (!lost_ && tcgetattr(fd_, &t) == 0 && ToTermios(p, &t))
    while (tcsetattr(fd_, TCSANOW, &t) != 0 && errno == EINTR) {
    }
  return Current();
}

LineParameters TtyLine::Current() {
  termios t{};
  if (lost_ || tcgetattr(fd_, &t) != 0) return switches_;
  LineParameters p = FromTermios(t);
  p.switch7 = switches_.switch7;
  p.switch8 = switches_.switch8;
  return p;
}

uint8_t TtyLine::ModemBits() {
  int bits = 0;
  if (lost_ || ioctl(fd_, TIOCMGET, &bits) != 0) return 0;
  uint8_t m = 0;
  if (bits & TIOCM_CAR) m |= serial::kCarrier;
  if (bits & TIOCM_RNG) m |= serial::kRingIndicator;
  if (bits & TIOCM_DSR) m |= serial::kDataSetReady;
  if (bits & TIOCM_CTS) m |= serial::kClearToSend;
  return m;
}

int TtyLine::Unsent() {
  int n = 0;
  if (lost_ || ioctl(fd_, TIOCOUTQ, &n) != 0) return 0;
  return n;
}

}  // namespace

std::unique_ptr<SerialLine> OpenTtyLine(const std::string& path, int* code, std::string* error) {
  auto line = std::make_unique<TtyLine>();
  *code = line->Open(path, error);
  if (*code != serial::kOk) return nullptr;
  return line;
}

}  // namespace kit
