/*
 * These helpers split text into a host and a port, and give out non-blocking TCP sockets.
 * StartConnect begins a connect, and ConnectError is then asked until it stops returning
 * EINPROGRESS. ListenOn and AcceptCaller give the answering side. Every socket made here is
 * non-blocking and close-on-exec. Connected sockets get TCP_NODELAY, so small writes go out at
 * once.
 */
#include "kit/serial/tcp_socket.hh"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kit/text/ascii.hh"

namespace kit {

bool SplitHostPort(std::string_view text, std::string* host, std::string* port, const char* defaultPort) {
  std::string_view h = text, p;
  bool hasPort = false;
  // Brackets let an IPv6 address keep its colons: "[::1]:23" gives host ::1 and port 23. Any text
  // after ] other than :port is refused.
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    h = text.substr(1, close - 1);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return false;
      p = rest.substr(1);
      hasPort = true;
    }
  } else {
    size_t colon = text.rfind(':');
    // Only a lone colon separates a port: "a:23" splits, while an unbracketed "::1" is taken whole
    // as the host.
    if (colon != std::string_view::npos && text.find(':') == colon) {
      h = text.substr(0, colon);
      p = text.substr(colon + 1);
      hasPort = true;
    }
  }
  if (!hasPort) {
    if (!defaultPort) return false;
    p = defaultPort;
  }
  // At most five digits keeps n small before the 1..65535 check; "0" and "70000" are refused.
  if (p.empty() || p.size() > 5) return false;
  long n = 0;
  for (char c : p) {
    if (!IsDigit(c)) return false;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 65535) return false;
  *host = std::string(h);
  *port = std::string(p);
  // The outputs are already written here. An empty host passes only with an explicit port: ":23"
  // gives an empty host, while "" fails.
  return hasPort || !h.empty();
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

int StartConnect(const addrinfo* ai, int* err) {
  int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
  if (fd < 0) {
    *err = errno;
    return -1;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS) {
    *err = errno;
    close(fd);
    return -1;
  }
  *err = 0;
  return fd;
}

int ConnectError(int fd) {
  int e = 0;
  socklen_t len = sizeof e;
  // SO_ERROR holds the errno of a failed connect, such as ECONNREFUSED.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &len) != 0) return errno;
  if (e != 0) return e;
  // Not failed: finished only once the socket has a peer.
  sockaddr_storage ss;
  socklen_t sl = sizeof ss;
  // During the handshake getpeername fails with ENOTCONN, which is reported as EINPROGRESS.
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &sl) != 0) return errno == ENOTCONN ? EINPROGRESS : errno;
  return 0;
}

int ListenOn(const std::string& host, const std::string& port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* res = nullptr;
  int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &res);
  if (rc != 0) {
    *error = host + ":" + port + ": " + gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  // Addresses are tried in turn, and the first that binds and listens wins. *error keeps the text
  // of the last bind or listen failure, so callers go by -1.
  for (addrinfo* ai = res; ai; ai = ai->ai_next) {
    fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && listen(fd, 4) == 0) break;
    *error = host + ":" + port + ": " + std::strerror(errno);
    close(fd);
    fd = -1;
  }
  freeaddrinfo(res);
  return fd;
}

int AcceptCaller(int listenFd) {
  // accept4 sets the flags on the new socket itself.
  int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd >= 0) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return fd;
}

}  // namespace kit
