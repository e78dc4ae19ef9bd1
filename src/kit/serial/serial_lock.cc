#include "kit/serial/serial_lock.hh"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "kit/serial/serial.hh"

namespace kit {

namespace {

// The PID a lock file holds: ASCII digits (blank-padded, with a newline), or else the old
// binary form of four bytes; 0 if none.
long ReadLockPid(const std::string& path, bool* unreadable) {
  *unreadable = false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *unreadable = true;
    return 0;
  }
  char buf[32];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return 0;
  // ASCII is the usual form: "123\n" is four bytes too, and must not be taken for binary.
  bool ascii = true;
  for (ssize_t i = 0; i < n; ++i)
    if (!std::isdigit(static_cast<unsigned char>(buf[i])) && buf[i] != ' ' && buf[i] != '\n') ascii = false;
  if (!ascii && n == 4) {
    int32_t pid;
    std::memcpy(&pid, buf, 4);
    return pid;
  }
  buf[n] = 0;
  return std::strtol(buf, nullptr, 10);
}

bool ProcessAlive(long pid) { return pid > 0 && (kill(pid_t(pid), 0) == 0 || errno == EPERM); }

// A lock file without a PID is being written by its owner, unless it has been lying there a while.
bool FreshFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && std::time(nullptr) - st.st_mtime < 10;
}

bool WritePidFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  char text[16];
  int len = std::snprintf(text, sizeof text, "%10ld\n", long(getpid()));
  bool ok = write(fd, text, size_t(len)) == len;
  close(fd);
  if (!ok) unlink(path.c_str());
  return ok;
}

}  // namespace

std::string LockDirectory() {
  const char* d = std::getenv("QUOREL_LOCK_DIR");
  return d && *d ? d : "/var/lock";
}

std::string LockFileName(const std::string& devicePath) {
  char resolved[PATH_MAX];
  std::string p = realpath(devicePath.c_str(), resolved) ? resolved : devicePath;
  if (p.rfind("/dev/", 0) == 0) p.erase(0, 5);
  while (!p.empty() && p[0] == '/') p.erase(0, 1);
  for (char& c : p)
    if (c == '/') c = '_';
  return "LCK.." + p;
}

int UucpLock::Acquire(const std::string& devicePath, std::string* error) {
  Release();
  std::string dir = LockDirectory();
  if (access(dir.c_str(), W_OK) != 0) return serial::kOk;
  std::string lock = dir + "/" + LockFileName(devicePath);
  std::string temp = dir + "/LTMP." + std::to_string(getpid());
  for (int round = 0; round < 3; ++round) {
    // Written aside and linked in, so nobody ever sees a half-written lock.
    unlink(temp.c_str());
    if (!WritePidFile(temp)) return serial::kOk;
    int linked = link(temp.c_str(), lock.c_str());
    int linkErr = errno;
    unlink(temp.c_str());
    if (linked == 0) {
      path_ = lock;
      return serial::kOk;
    }
    if (linkErr != EEXIST) {
      // A file system without hard links: create the lock directly.
      if (WritePidFile(lock)) {
        path_ = lock;
        return serial::kOk;
      }
      if (errno != EEXIST) return serial::kOk;
    }
    bool unreadable = false;
    long pid = ReadLockPid(lock, &unreadable);
    if (unreadable) continue;  // gone meanwhile: try again
    if (ProcessAlive(pid) || (pid <= 0 && FreshFile(lock))) {
      if (error) *error = "in use by process " + std::to_string(pid) + " (" + lock + ")";
      return serial::kCannotOpen;
    }
    unlink(lock.c_str());  // stale
  }
  if (error) *error = "cannot take the lock " + lock;
  return serial::kCannotOpen;
}

void UucpLock::Release() {
  if (path_.empty()) return;
  bool unreadable = false;
  if (ReadLockPid(path_, &unreadable) == long(getpid())) unlink(path_.c_str());
  path_.clear();
}

}  // namespace kit
