/*
 * Serves one TCP call on a loopback port from a thread, which polls so the destructor can stop it
 * while it waits.
 */
#include "support/one_call_service.hh"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/env_var.hh"

namespace testing_support {

// port_ is declared before listener_, so it exists when LoopbackListener writes to it. The thread
// starts only once the listener is open.
OneCallService::OneCallService(Talk talk) : talk_(std::move(talk)), listener_(LoopbackListener(&port_)) {
  thread_ = std::thread([this] { Serve(); });
}

OneCallService::~OneCallService() {
  stop_ = true;
  thread_.join();
  // The listener is closed only after the thread has joined, so Serve never polls a closed
  // descriptor.
  close(listener_);
}

void OneCallService::Serve() {
  int call = -1;
  while (!stop_ && call < 0) {
    pollfd p{listener_, POLLIN, 0};
    // The 20 ms poll lets the loop see stop_ soon after the destructor sets it.
    if (poll(&p, 1, 20) == 1) call = accept(listener_, nullptr, nullptr);
  }
  if (call < 0) return;
  talk_(call, stop_);
  ended_ = true;
  close(call);
}

}  // namespace testing_support
