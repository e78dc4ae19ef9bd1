// The wrapper's end of the control socket: a listening Unix socket in the private
// directory, taken away again by the destructor. Answer() serves one waiting
// connection: the peer must be the same user (else it is closed unanswered), its
// request must come within a short time, and the handler's answer goes back.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kit/host/unique_fd.hh"

namespace kit::resident {

struct Peer {
  pid_t pid = 0;
  uid_t uid = 0;
};

class ControlServer {
 public:
  using Handler = std::function<std::string(std::string_view request, const Peer& peer)>;
  // A socket named after this process in dir (which PrepareControlDir has checked).
  static std::unique_ptr<ControlServer> Open(const std::string& dir, std::string* error);
  ~ControlServer();

  int Fd() const { return listen_.get(); }
  const std::string& Path() const { return path_; }
  // Accepts one connection, if one is waiting, and answers it.
  void Answer(const Handler& handler);

  static constexpr int kRequestWaitMs = 500;

 private:
  ControlServer() = default;
  UniqueFd listen_;
  std::string path_;
};

// The controlling terminal of a process as a device number, from /proc; 0 when it has none.
dev_t ControllingTty(pid_t pid);

}  // namespace kit::resident
