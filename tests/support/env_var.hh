// Test helpers: an environment variable set for the life of an object, and a listening
// socket on 127.0.0.1.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testing_support {

class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvVar() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A listening TCP socket on 127.0.0.1 with a free port; the port goes to *port.
int LoopbackListener(int* port);

}  // namespace testing_support
