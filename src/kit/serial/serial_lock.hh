// UUCP lock files: LCK..NAME in /var/lock holding the owner's PID as ten digits and a
// newline. A lock whose process is gone is stale and taken over. QUOREL_LOCK_DIR names
// another directory; where the directory is missing or not writable no lock is taken.
#pragma once

#include <string>

namespace kit {

class UucpLock {
 public:
  UucpLock() = default;
  ~UucpLock() { Release(); }
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;

  // serial::kOk when taken (or when locking is not possible here); serial::kCannotOpen with the
  // reason in *error when a live process holds the device.
  int Acquire(const std::string& devicePath, std::string* error);
  void Release();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// "LCK..ttyUSB0" for /dev/ttyUSB0; the path is resolved first, so a symlink locks its target.
std::string LockFileName(const std::string& devicePath);
// The directory lock files go to.
std::string LockDirectory();

}  // namespace kit
