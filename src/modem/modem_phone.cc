/*
 * Implements TcpPhone, the telephone line over TCP. Dialing resolves the target, first as a
 * numeric address and otherwise with an asynchronous getaddrinfo_a lookup, then tries each address
 * with a non-blocking connect; connections on an optional listening socket become rings. Dial and
 * Flush only record state_, and Service, called repeatedly, polls the lookup, the connect and an
 * epoll set with zero timeout, then reports to the core. Outgoing data collects in out_ and is
 * flushed in batches. Incoming data is passed on only while the core has room, with telnet
 * handling when the port is 23 or the first received byte is IAC.
 */
#include "modem/modem_phone.hh"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kit/log/log.hh"
#include "kit/serial/tcp_socket.hh"
#include "modem/modem_dial.hh"
#include "modem/modem_listen.hh"

namespace modem {

// Owns the strings that cb points into, so they live as long as the lookup, which can outlive the
// call once orphaned.
struct TcpPhone::Lookup {
  gaicb cb{};
  addrinfo hints{};
  std::string host, port;
};

namespace {

// Only a successfully completed lookup has a result to free; clearing ar_result keeps it from
// being freed twice.
void FreeLookup(gaicb& cb) {
  if (gai_error(&cb) == 0 && cb.ar_result) freeaddrinfo(cb.ar_result);
  cb.ar_result = nullptr;
}

// The address a socket is bound to, as host:port ("[v6]:port").
std::string BoundAddress(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return "?";
  char host[INET6_ADDRSTRLEN] = "?";
  if (ss.ss_family == AF_INET) {
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(a->sin_port));
  }
  auto* a6 = reinterpret_cast<sockaddr_in6*>(&ss);
  inet_ntop(AF_INET6, &a6->sin6_addr, host, sizeof host);
  return "[" + std::string(host) + "]:" + std::to_string(ntohs(a6->sin6_port));
}

}  // namespace

// The modem listens only when the variable is set and non-empty. A parse or listen failure is kept
// in listenError_ and logged, and dialing still works.
TcpPhone::TcpPhone() {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (const char* dir = std::getenv("QUOREL_MODEM_DIRECTORY")) directory_ = dir;
  const char* listenAt = std::getenv("QUOREL_MODEM_LISTEN");
  if (listenAt && *listenAt) {
    ListenAddress at;
    if (ParseListenAddress(listenAt, &at, &listenError_)) {
      listen_ = kit::ListenOn(at.host, at.port, &listenError_);
      if (listen_ >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = listen_;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, listen_, &ev);
        kit::LogEvent("modem: answering calls on %s", BoundAddress(listen_).c_str());
      }
    }
    if (listen_ < 0) kit::LogEvent("modem: not answering calls: %s", listenError_.c_str());
  }
}

// Waits for orphaned lookups to finish, since they write into Lookup objects that are freed here.
TcpPhone::~TcpPhone() {
  HangUp();
  ReapOrphans(true);
  if (listen_ >= 0) close(listen_);
  if (epoll_ >= 0) close(epoll_);
}

void TcpPhone::Dial(const std::string& dialString) {
  // Any earlier call or attempt is dropped first. A dial string that reaches nothing sets kFailed,
  // and Service reports CallFailed later.
  HangUp();
  DialTarget target;
  if (!InterpretDialString(dialString, directory_, &target, &lastError_)) {
    kit::LogEvent("modem: dial %s: %s", dialString.c_str(), lastError_.c_str());
    state_ = State::kFailed;
    return;
  }
  callee_ = target.host + ":" + target.port;
  kit::LogEvent("modem: dialing %s", callee_.c_str());
  // Port 23 assumes telnet from the start; for other ports telnetKnown_ stays false, and the first
  // received byte decides.
  telnet_ = target.port == "23";
  telnetKnown_ = telnet_;
  telnetState_ = TelnetState{};
  // An address given as numbers needs no look-up.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  state_ = State::kResolving;
  // A numeric address resolves at once into addrs_, so the next Service goes straight to
  // connecting.
  if (getaddrinfo(target.host.c_str(), target.port.c_str(), &hints, &addrs_) == 0) return;
  addrs_ = nullptr;
  StartLookup(target.host, target.port);
}

void TcpPhone::StartLookup(const std::string& host, const std::string& port) {
  auto* l = new Lookup;
  l->host = host;
  l->port = port;
  l->hints.ai_family = AF_UNSPEC;
  l->hints.ai_socktype = SOCK_STREAM;
  l->cb.ar_name = l->host.c_str();
  l->cb.ar_service = l->port.c_str();
  l->cb.ar_request = &l->hints;
  gaicb* list[1] = {&l->cb};
  sigevent sev{};
  sev.sigev_notify = SIGEV_NONE;
  // With SIGEV_NONE nothing is signalled; CheckLookup polls for completion.
  int rc = getaddrinfo_a(GAI_NOWAIT, list, 1, &sev);
  if (rc != 0) {
    lastError_ = gai_strerror(rc);
    kit::LogEvent("modem: call to %s failed: %s", callee_.c_str(), lastError_.c_str());
    delete l;
    state_ = State::kFailed;
    return;
  }
  lookup_ = l;
}

// When addrs_ already holds a numeric result, lookup_ is null and connecting starts directly.
// ECONNREFUSED is the reason given if no address yields a socket.
void TcpPhone::CheckLookup(int64_t now) {
  if (lookup_) {
    int rc = gai_error(&lookup_->cb);
    if (rc == EAI_INPROGRESS) return;
    if (rc != 0) {
      lastError_ = lookup_->host + ": " + gai_strerror(rc);
      kit::LogEvent("modem: call to %s failed: %s", callee_.c_str(), lastError_.c_str());
      delete lookup_;
      lookup_ = nullptr;
      state_ = State::kIdle;
      core_->CallFailed(now);
      return;
    }
    addrs_ = lookup_->cb.ar_result;
    lookup_->cb.ar_result = nullptr;
    delete lookup_;
    lookup_ = nullptr;
  }
  nextAddr_ = addrs_;
  connectErr_ = ECONNREFUSED;
  ConnectNext(now);
}

// Tries the addresses in order until one starts a connect; when the list runs out, the last error
// is logged and the core is told the call failed.
void TcpPhone::ConnectNext(int64_t now) {
  while (nextAddr_) {
    addrinfo* ai = nextAddr_;
    nextAddr_ = ai->ai_next;
    int fd = kit::StartConnect(ai, &connectErr_);
    if (fd < 0) continue;
    sock_ = fd;
    state_ = State::kConnecting;
    return;
  }
  lastError_ = std::strerror(connectErr_);
  kit::LogEvent("modem: call to %s failed: %s", callee_.c_str(), lastError_.c_str());
  if (addrs_) freeaddrinfo(addrs_);
  addrs_ = nullptr;
  state_ = State::kIdle;
  core_->CallFailed(now);
}

void TcpPhone::CheckConnect(int64_t now) {
  // A connect still in progress is checked again at the next Service; a failed address closes its
  // socket and the next one is tried.
  int e = kit::ConnectError(sock_);
  if (e == EINPROGRESS) return;
  if (e != 0) {
    connectErr_ = e;
    CloseSocket();
    ConnectNext(now);
    return;
  }
  if (addrs_) freeaddrinfo(addrs_);
  addrs_ = nextAddr_ = nullptr;
  state_ = State::kConnected;
  kit::LogEvent("modem: connected to %s", callee_.c_str());
  core_->CallConnected(now);
}

// Accepts every pending connection, but keeps only one ringing, and only when the phone is idle
// and the core accepts the call; the rest are closed at once.
void TcpPhone::AcceptCallers(int64_t now) {
  for (;;) {
    int fd = kit::AcceptCaller(listen_);
    if (fd < 0) return;
    if (state_ == State::kIdle && core_->IncomingCall(now)) {
      kit::LogEvent("modem: a call comes in, ringing");
      callee_ = "the caller";
      sock_ = fd;
      state_ = State::kRinging;
      telnet_ = telnetKnown_ = false;
      telnetState_ = TelnetState{};
      out_.clear();
    } else {
      kit::LogEvent("modem: a call comes in while busy, turned away");
      close(fd);
    }
  }
}

// Answering only changes state, since the socket has been open since the accept.
bool TcpPhone::Answer() {
  if (state_ != State::kRinging) return false;
  kit::LogEvent("modem: call answered");
  state_ = State::kConnected;
  return true;
}

// Works in any state: it cancels a lookup, frees the addresses, closes the socket and discards
// unsent data.
void TcpPhone::HangUp() {
  if (state_ == State::kConnected) kit::LogEvent("modem: hung up the call to %s", callee_.c_str());
  DropLookup();
  if (addrs_) freeaddrinfo(addrs_);
  addrs_ = nextAddr_ = nullptr;
  CloseSocket();
  state_ = State::kIdle;
}

void TcpPhone::DropLookup() {
  if (!lookup_) return;
  // A lookup that is still running cannot be freed here, so it goes to orphans_ for ReapOrphans.
  int rc = gai_cancel(&lookup_->cb);
  if (rc == EAI_CANCELED || rc == EAI_ALLDONE) {
    FreeLookup(lookup_->cb);
    delete lookup_;
  } else {
    orphans_.push_back(lookup_);
  }
  lookup_ = nullptr;
}

void TcpPhone::ReapOrphans(bool wait) {
  for (auto it = orphans_.begin(); it != orphans_.end();) {
    Lookup* o = *it;
    if (wait) {
      const gaicb* list[1] = {&o->cb};
      while (gai_error(&o->cb) == EAI_INPROGRESS) gai_suspend(list, 1, nullptr);
    }
    if (gai_error(&o->cb) == EAI_INPROGRESS) {
      ++it;
      continue;
    }
    FreeLookup(o->cb);
    delete o;
    it = orphans_.erase(it);
  }
}

void TcpPhone::CloseSocket() {
  if (sock_ >= 0) {
    // The socket is removed from epoll only if Watch added it.
    if (sockEvents_) epoll_ctl(epoll_, EPOLL_CTL_DEL, sock_, nullptr);
    close(sock_);
  }
  sock_ = -1;
  sockEvents_ = 0;
  out_.clear();
}

void TcpPhone::Send(const uint8_t* p, size_t n) {
  // Data sent while not connected is dropped. Below kSendLimit the data waits for the Flush that
  // Exchange does in the next Service.
  if (state_ != State::kConnected) return;
  if (telnet_) TelnetEscape(p, n, &out_);
  else out_.append(reinterpret_cast<const char*>(p), n);
  // One system call per byte would cap a transfer at the kernel's call rate.
  if (out_.size() >= kSendLimit) Flush();
}

void TcpPhone::SendBreak() {
  // Only a telnet connection can carry a break, as IAC BRK; on raw TCP it is ignored.
  if (state_ != State::kConnected || !telnet_) return;
  out_.push_back(char(telnet::kIac));
  out_.push_back(char(telnet::kBrk));
  Flush();
}

void TcpPhone::Flush() {
  while (!out_.empty() && state_ == State::kConnected) {
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. A full socket buffer leaves the rest
    // in out_, and Watch then asks for EPOLLOUT. Zero bytes written counts as a broken pipe,
    // reported as kDropped.
    ssize_t w = send(sock_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w > 0) {
      out_.erase(0, size_t(w));
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // Told to the modem at the next service, never from inside its own call.
    lastError_ = std::strerror(w < 0 ? errno : EPIPE);
    kit::LogEvent("modem: call to %s dropped: %s", callee_.c_str(), lastError_.c_str());
    CloseSocket();
    state_ = State::kDropped;
  }
}

void TcpPhone::Exchange() {
  Flush();
  // Reads only while the core has room, so the far end is held back by TCP rather than by a
  // growing buffer. Telnet replies collect in out_ and are flushed at once. A read of 0 means the
  // far end closed.
  while (state_ == State::kConnected && core_->RoomForFarEnd()) {
    uint8_t buf[1024];
    ssize_t r = recv(sock_, buf, sizeof buf, MSG_DONTWAIT);
    if (r > 0) {
      if (!telnetKnown_) {
        telnetKnown_ = true;
        telnet_ = buf[0] == telnet::kIac;
      }
      if (telnet_) {
        std::string data;
        TelnetReceive(telnetState_, buf, size_t(r), &data, &out_, kSendLimit + kTelnetReplyLimit);
        core_->FromFarEnd(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        Flush();
      } else {
        core_->FromFarEnd(buf, size_t(r));
      }
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    lastError_ = r == 0 ? "the far end hung up" : std::strerror(errno);
    kit::LogEvent("modem: call to %s ended: %s", callee_.c_str(), lastError_.c_str());
    CloseSocket();
    state_ = State::kIdle;
    core_->FarEndClosed();
    return;
  }
}

// The epoll registration changes only when the wanted events change: EPOLLOUT while connecting or
// while unsent data remains, and EPOLLRDHUP while ringing, to notice a caller who leaves.
void TcpPhone::Watch() {
  uint32_t want = 0;
  switch (state_) {
    case State::kConnecting: want = EPOLLOUT; break;
    case State::kRinging: want = EPOLLRDHUP; break;
    case State::kConnected:
      // Nothing is read while the terminal side is full, so the socket then leaves the set.
      if (core_->RoomForFarEnd()) want |= EPOLLIN | EPOLLRDHUP;
      if (!out_.empty()) want |= EPOLLOUT;
      break;
    default: break;
  }
  if (sock_ < 0 || want == sockEvents_) return;
  epoll_event ev{};
  ev.events = want;
  ev.data.fd = sock_;
  if (want == 0) epoll_ctl(epoll_, EPOLL_CTL_DEL, sock_, nullptr);
  else epoll_ctl(epoll_, sockEvents_ ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, sock_, &ev);
  sockEvents_ = want;
}

// kFailed and kDropped, set where the core must not be called, are reported here first. The
// connected socket goes through Exchange whether or not epoll reported it, and Watch runs last so
// that the set matches the state reached.
void TcpPhone::Service(int64_t now) {
  ReapOrphans(false);
  if (state_ == State::kFailed) {
    state_ = State::kIdle;
    core_->CallFailed(now);
  }
  if (state_ == State::kDropped) {
    state_ = State::kIdle;
    core_->FarEndClosed();
  }
  if (state_ == State::kResolving) CheckLookup(now);
  if (state_ == State::kConnecting) CheckConnect(now);
  epoll_event ev[8];
  int n = epoll_wait(epoll_, ev, 8, 0);
  for (int i = 0; i < n; ++i) {
    if (ev[i].data.fd == listen_) {
      AcceptCallers(now);
    } else if (ev[i].data.fd == sock_ && state_ == State::kRinging &&
               (ev[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
      CloseSocket();
      state_ = State::kIdle;
      core_->CallerGone();
    }
  }
  if (state_ == State::kConnected) Exchange();
  Watch();
}

}  // namespace modem
