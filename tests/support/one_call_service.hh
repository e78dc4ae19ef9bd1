// A local TCP service on 127.0.0.1, run by a thread: it takes the first call and hands it to
// talk, which returns when the call is over or stop turns true (the service is going away).
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace testing_support {

class OneCallService {
 public:
  using Talk = std::function<void(int call, const std::atomic<bool>& stop)>;
  explicit OneCallService(Talk talk);
  ~OneCallService();
  OneCallService(const OneCallService&) = delete;
  OneCallService& operator=(const OneCallService&) = delete;

  int port() const { return port_; }
  // A call came and is over.
  bool CallEnded() const { return ended_; }

 private:
  void Serve();
  Talk talk_;
  int port_ = 0;
  int listener_ = -1;
  std::atomic<bool> stop_{false}, ended_{false};
  std::thread thread_;
};

}  // namespace testing_support
