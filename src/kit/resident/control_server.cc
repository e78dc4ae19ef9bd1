/*
 * Serves the control socket one connection per call. Open binds a non-blocking listening socket
 * named kestri-PID in the given directory. The caller watches Fd() and calls Answer, which reads
 * one newline-ended request, passes it with the peer's pid and uid to the handler and sends back
 * the handler's reply. ControllingTty reads a process's terminal from /proc as a dev_t.
 */
#include "kit/resident/control_server.hh"

#include <poll.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "kit/resident/control.hh"

namespace kit::resident {

std::unique_ptr<ControlServer> ControlServer::Open(const std::string& dir, std::string* error) {
  std::unique_ptr<ControlServer> s(new ControlServer);
  s->path_ = dir + "/kestri-" + std::to_string(getpid());
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path also needs room for the terminating NUL, hence >= rather than >.
  if (s->path_.size() >= sizeof addr.sun_path) {
    *error = "socket path too long: " + s->path_;
    return nullptr;
  }
  std::memcpy(addr.sun_path, s->path_.c_str(), s->path_.size() + 1);
  s->listen_.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!s->listen_) {
    *error = std::string("cannot make a socket: ") + std::strerror(errno);
    return nullptr;
  }
  // Removing it first keeps bind from failing with EADDRINUSE on a leftover file.
  unlink(s->path_.c_str());  // left by a copy of this pid that died
  if (bind(s->listen_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(s->listen_.get(), 4) != 0) {
    *error = "cannot listen on " + s->path_ + ": " + std::strerror(errno);
    // Cleared so the destructor does not unlink a path this object failed to bind.
    s->path_.clear();
    return nullptr;
  }
  return s;
}

ControlServer::~ControlServer() {
  if (!path_.empty()) unlink(path_.c_str());
}

void ControlServer::Answer(const Handler& handler) {
  // The listening socket is non-blocking, so with no connection waiting accept4 fails and the call
  // returns at once.
  UniqueFd conn(accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!conn) return;
  ucred cred{};
  socklen_t len = sizeof cred;
  // A peer of another effective uid gets no answer: returning closes conn.
  if (getsockopt(conn.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) return;
  std::string line;
  char buf[64];
  for (;;) {
    pollfd p{conn.get(), POLLIN, 0};
    // Each wait is at most kRequestWaitMs; a silent or slow client is closed unanswered.
    if (poll(&p, 1, kRequestWaitMs) <= 0) return;
    ssize_t n = read(conn.get(), buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    line.append(buf, size_t(n));
    size_t end = line.find('\n');
    if (end != std::string::npos) {
      // Anything after the first newline is dropped: one request per connection.
      line.resize(end);
      break;
    }
    // More than kMaxLine bytes without a newline ends the connection unanswered.
    if (line.size() > kMaxLine) return;
  }
  std::string answer = handler(line, Peer{cred.pid, cred.uid}) + "\n";
  // MSG_DONTWAIT and MSG_NOSIGNAL keep a full or closed peer from blocking or raising SIGPIPE; a
  // failed send is ignored.
  ssize_t ignored = send(conn.get(), answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  (void)ignored;
}

dev_t ControllingTty(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // rfind, because the command name inside the parentheses may itself hold spaces or ')'.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  // After the name: state, ppid, pgrp, session, tty_nr.
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  long ppid = 0, pgrp = 0, session = 0, ttyNr = 0;
  if (!(fields >> state >> ppid >> pgrp >> session >> ttyNr) || ttyNr == 0) return 0;
  unsigned long nr = static_cast<unsigned long>(ttyNr);
  // tty_nr keeps the major in bits 8-15 and the minor in bits 0-7 and 20-31; e.g. 0x8800 gives
  // major 136, minor 0.
  return makedev((nr >> 8) & 0xFFF, (nr & 0xFF) | ((nr >> 12) & 0xFFF00));
}

}  // namespace kit::resident
