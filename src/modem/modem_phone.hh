// The virtual modem's telephone line: TCP. Dialing looks the name up without blocking
// (getaddrinfo_a, polled) and connects without blocking; callers on QUOREL_MODEM_LISTEN
// (host:port) ring the modem; a connection speaks telnet when its port is 23 or when the
// far end's first byte is a telnet command. All descriptors sit in one epoll set, so the
// owner polls a single descriptor and calls Service when it is ready or a timer is due.
#pragma once

#include <netdb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "modem/modem_core.hh"
#include "modem/modem_telnet.hh"

namespace modem {

class TcpPhone : public ModemPhone {
 public:
  TcpPhone();
  ~TcpPhone() override;
  TcpPhone(const TcpPhone&) = delete;
  TcpPhone& operator=(const TcpPhone&) = delete;

  void Attach(ModemCore* core) { core_ = core; }
  int PollFd() const { return epoll_; }
  // Runs without blocking: name look-up and connect progress, callers, data both ways.
  void Service(int64_t now);
  // A name look-up is running (it is polled, so the owner should come back soon).
  bool Busy() const { return state_ == State::kResolving || !orphans_.empty(); }
  std::string ListenError() const { return listenError_; }
  std::string LastError() const { return lastError_; }

  void Dial(const std::string& dialString) override;
  bool Answer() override;
  void HangUp() override;
  // Queues the bytes; they go out at the next Push or Service (or once a send's worth is queued).
  void Send(const uint8_t* p, size_t n) override;
  // Sends what is queued now, as far as the socket takes it.
  void Push() {
    Flush();
    Watch();
  }
  bool CanSend() const override { return out_.size() < kSendLimit; }
  void SendBreak() override;

 private:
  // kFailed and kDropped wait to be told to the modem at the next Service.
  enum class State { kIdle, kFailed, kDropped, kResolving, kConnecting, kRinging, kConnected };
  struct Lookup;
  static constexpr size_t kSendLimit = 4096;

  void StartLookup(const std::string& host, const std::string& port);
  void CheckLookup(int64_t now);
  void ConnectNext(int64_t now);
  void CheckConnect(int64_t now);
  void AcceptCallers(int64_t now);
  void Exchange();
  void Flush();
  void CloseSocket();
  void Watch();
  void DropLookup();
  void ReapOrphans(bool wait);

  ModemCore* core_ = nullptr;
  int epoll_ = -1;
  int listen_ = -1;
  int sock_ = -1;
  uint32_t sockEvents_ = 0;   // what the socket is watched for (0 = not in the set)
  State state_ = State::kIdle;
  Lookup* lookup_ = nullptr;
  std::vector<Lookup*> orphans_;   // look-ups that could not be cancelled yet
  addrinfo* addrs_ = nullptr;
  addrinfo* nextAddr_ = nullptr;
  int connectErr_ = 0;
  std::string out_;                // for the far end, already escaped
  bool telnet_ = false, telnetKnown_ = false;
  TelnetState telnetState_;
  std::string listenError_, lastError_;
  std::string callee_;             // host:port of the call, for the log
  std::string directory_;
};

}  // namespace modem
