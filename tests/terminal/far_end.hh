// The far end of a serial line for tests: the master side of a pty whose slave is
// named as COM1 (QUOREL_COM1) while the object lives.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace testing_support {

class FarEnd {
 public:
  FarEnd() {
    fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0) return;
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    path_ = ptsname(fd_);
    setenv("QUOREL_COM1", path_.c_str(), 1);
  }
  ~FarEnd() {
    if (fd_ >= 0) close(fd_);
    unsetenv("QUOREL_COM1");
  }
  FarEnd(const FarEnd&) = delete;
  FarEnd& operator=(const FarEnd&) = delete;

  bool Ok() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  bool Send(const std::string& bytes) { return write(fd_, bytes.data(), bytes.size()) == ssize_t(bytes.size()); }
  // Takes what the program sent so far; echoes it back when asked to.
  void Pump() {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd_, buf, sizeof buf)) > 0) {
      received.append(buf, size_t(n));
      if (echo) Send(std::string(buf, size_t(n)));
    }
  }

  std::string received;
  bool echo = false;

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace testing_support
