// A program started on a new pseudo-terminal as the leader of its own session, with
// the pty as its controlling terminal. The child gets the given terminal modes and
// window size, default signal handling, an empty signal mask and extra environment
// entries. The master side and the child's end belong to this object: the destructor
// hangs the pty up and reaps the child if nobody has yet.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <sys/ioctl.h>

#include <string>
#include <vector>

#include "kit/host/unique_fd.hh"

namespace kit::resident {

// Collects pid's status into *status if it has ended (block: waits for it), through
// interrupted calls. True once collected; *status is left alone otherwise.
bool ReapChild(pid_t pid, bool block, int* status);

class PtyChild {
 public:
  PtyChild() = default;
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  // env entries are "NAME=VALUE". False with the reason in *error.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const termios* modes,
             const winsize& size, std::string* error);

  int Master() const { return master_.get(); }
  pid_t Pid() const { return pid_; }
  dev_t SlaveDevice() const { return slaveDev_; }
  void SetSize(const winsize& size);
  // Collects the child's status if it has ended (block: wait for it). True once it has.
  bool Reap(bool block);
  bool Exited() const { return exited_; }
  int Status() const { return status_; }
  // The status as a program's exit code: its own code, or 128 + the signal that ended it.
  int ExitCode() const;
  void CloseMaster() { master_.reset(); }

 private:
  UniqueFd master_;
  pid_t pid_ = -1;
  dev_t slaveDev_ = 0;
  bool exited_ = false;
  int status_ = 0;
};

}  // namespace kit::resident
