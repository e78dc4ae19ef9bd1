// A raw TCP byte stream as a serial line (tcp:HOST:PORT), e.g. a networked serial port
// server. The connection is made when the port opens; carrier is on while it stands. The
// line parameters are kept but change nothing.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kit/host/host.hh"
#include "kit/host/unique_fd.hh"
#include "kit/serial/ring_io.hh"
#include "kit/serial/serial_line.hh"
#include "kit/serial/tcp_socket.hh"

namespace kit {

namespace {

constexpr uint32_t kConnectTicks = uint32_t(TicksOfMs(3000) + 1);  // 3 s

class TcpLine : public SerialLine {
 public:
  explicit TcpLine(int fd) : fd_(fd) {}
  ~TcpLine() override { close(fd_); }

  int Fd() const override { return lost_ ? -1 : fd_; }
  short Wanted(ByteRing& rx, ByteRing& tx, uint16_t&) override {
    if (lost_) return 0;
    return short((rx.Space() > 0 ? POLLIN : 0) | (tx.Empty() ? 0 : POLLOUT));
  }
  void Pump(ByteRing& rx, ByteRing& tx, uint16_t& status) override;
  bool Lost() const override { return lost_; }
  std::string Error() const override { return error_; }
  LineParameters Apply(const LineParameters& p) override { return params_ = p; }
  LineParameters Current() override { return params_; }
  uint8_t ModemBits() override {
    return lost_ ? 0 : uint8_t(serial::kCarrier | serial::kDataSetReady | serial::kClearToSend);
  }
  void SetBreak(bool) override {}
  void FlushInput() override {
    uint8_t junk[512];
    for (int i = 0; i < 64 && !lost_ && recv(fd_, junk, sizeof junk, MSG_DONTWAIT) > 0; ++i) {
    }
  }
  void FlushOutput() override {}

 private:
  void Lose(const std::string& why, uint16_t& status) {
    lost_ = true;
    error_ = why;
    status |= serial::kLost;
  }
  int fd_;
  bool lost_ = false;
  std::string error_;
  LineParameters params_;
};

void TcpLine::Pump(ByteRing& rx, ByteRing& tx, uint16_t& status) {
  if (lost_) return;
  if (int e = WriteFromRing(fd_, tx, FdKind::kSocket)) {
    Lose(std::string("send: ") + std::strerror(e), status);
    return;
  }
  int e = ReadIntoRing(fd_, rx, FdKind::kSocket);
  if (e == kEndOfStream) Lose("the connection was closed by the far end", status);
  else if (e) Lose(std::string("recv: ") + std::strerror(e), status);
}

// Waits for a connect in progress in the host, so keys and the display are served meanwhile,
// at most until `ticks` have passed since start.
int FinishConnect(Host& waiter, int fd, uint32_t start, uint32_t ticks) {
  // Watched so that the host wakes as soon as the connect is done.
  IoWatch watch(waiter.Io(), fd, [] { return short(POLLOUT); }, [](short) {});
  int e;
  while ((e = ConnectError(fd)) == EINPROGRESS) {
    if (TicksSince(waiter, start) >= ticks) {
      e = ETIMEDOUT;
      break;
    }
    waiter.Idle();
  }
  return e;
}

// Numeric addresses are taken as they stand; only a name goes to the resolver.
int Resolve(const std::string& host, const std::string& port, addrinfo** res) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, res);
  if (rc != EAI_NONAME) return rc;
  hints.ai_flags = AI_NUMERICSERV;
  return getaddrinfo(host.c_str(), port.c_str(), &hints, res);
}

}  // namespace

std::unique_ptr<SerialLine> OpenTcpLine(Host& waiter, const std::string& host, const std::string& port, int* code,
                                        std::string* error) {
  addrinfo* found = nullptr;
  int rc = Resolve(host, port, &found);
  if (rc != 0) {
    *error = host + ":" + port + ": " + gai_strerror(rc);
    *code = serial::kInvalidPort;
    return nullptr;
  }
  // The connect waits in the host, which the program may unwind from: both are owned here.
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> res(found, freeaddrinfo);
  uint32_t start = waiter.Ticks();
  int lastErr = ECONNREFUSED;
  for (addrinfo* ai = res.get(); ai; ai = ai->ai_next) {
    UniqueFd fd(StartConnect(ai, &lastErr));
    if (!fd) continue;
    lastErr = FinishConnect(waiter, fd.get(), start, kConnectTicks);
    if (lastErr == 0) {
      *code = serial::kOk;
      return std::make_unique<TcpLine>(fd.release());
    }
  }
  *error = host + ":" + port + ": " + std::strerror(lastErr);
  *code = serial::kCannotOpen;
  return nullptr;
}

}  // namespace kit
