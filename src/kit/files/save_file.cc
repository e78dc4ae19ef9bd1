// Saving a whole file so that a crash or a full disk never leaves half of it.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "kit/files/dosfs.hh"
#include "kit/files/dosfs_detail.hh"
#include "kit/log/log.hh"

namespace kit::dos {

using namespace detail;

namespace {

// Where a save of path really goes: links are followed so that the link itself stays.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n <= 0) return path;
    target.resize(size_t(n));
    std::string dir, base;
    SplitDir(path, dir, base);
    path = (target[0] == '/' || dir.empty()) ? target : dir + "/" + target;
  }
  return path;  // a loop of links: the write that follows fails on it
}

// Temporary files of a save: ".NAME.save-PID-XXXXXX" beside NAME.
std::string SavePrefix(const std::string& base) { return "." + base + ".save-"; }

bool WriteAll(int fd, const std::vector<uint8_t>& bytes, const std::string& path, int& err) {
  size_t done = 0;
  while (done < bytes.size()) {
    if ((err = Fault(Step::kWrite, path)) != 0) return false;
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

int Sync(int fd, const std::string& path) {
  if (int e = Fault(Step::kSync, path)) return e;
  return fsync(fd) == 0 ? 0 : errno;
}

int CloseFd(int fd, const std::string& path) {
  int e = Fault(Step::kClose, path);
  if (close(fd) != 0 && !e) e = errno;
  return e;
}

// The file rewritten where it is: for a directory that takes no temporary file.
int WriteInPlace(const std::string& path, const std::vector<uint8_t>& bytes, unsigned mode, int* stage) {
  *stage = 1;
  int err = Fault(Step::kOpen, path);
  int fd = err ? -1 : open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return Failed("open", path, err ? err : errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Failed("write over", path, EACCES);
  }
  *stage = 2;
  if (WriteAll(fd, bytes, path, err) && ftruncate(fd, off_t(bytes.size())) != 0) err = errno;
  if (!err) err = Sync(fd, path);
  if (err) {
    close(fd);
    return Failed("write", path, err);
  }
  *stage = 3;
  fchmod(fd, mode);  // as a new file would have it; where that is not allowed the old mode stays
  if ((err = CloseFd(fd, path)) != 0) return Failed("close", path, err);
  *stage = 0;
  LogEvent("file: %s written in place, its directory takes no temporary file", path.c_str());
  return kOk;
}

}  // namespace

int WriteFileAtomic(std::string_view name, const std::vector<uint8_t>& bytes, unsigned mode, int* stage) {
  int dummy;
  if (!stage) stage = &dummy;
  *stage = 1;
  const std::string p = FollowLinks(ResolvePath(name));
  struct stat st;
  bool exists = lstat(p.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Failed("look up", p, errno);
  if (exists && !S_ISREG(st.st_mode)) {
    LogEvent("file: %s is not a regular file; not replaced", p.c_str());
    return S_ISDIR(st.st_mode) ? kAccessDenied : kPathNotFound;
  }
  // The rename would ignore both: a read-only file, or one that is not ours to write, stays.
  if (exists && !(st.st_mode & S_IWUSR)) return Failed("replace read-only", p, EACCES);
  if (exists && faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) != 0) return Failed("replace", p, errno);

  std::string dir, base;
  SplitDir(p, dir, base);
  std::string tmp = (dir.empty() ? std::string() : dir + "/") + SavePrefix(base) + std::to_string(getpid()) + "-XXXXXX";
  int err = Fault(Step::kCreateTemp, tmp);
  int fd = err ? -1 : mkostemp(tmp.data(), O_CLOEXEC);  // mode 0600 until it is complete
  if (fd < 0) {
    if (!err) err = errno;
    if ((err == EACCES || err == EPERM) && exists) return WriteInPlace(p, bytes, mode, stage);
    return Failed("create a temporary file for", p, err);
  }
  *stage = 2;
  if (WriteAll(fd, bytes, tmp, err)) err = Sync(fd, tmp);
  if (!err) {
    *stage = 3;
    fchmod(fd, mode);
    // The file stays its owner's, also when root saves it; where that is not allowed it is ours.
    if (exists && fchown(fd, st.st_uid, st.st_gid) != 0) LogEvent("file: %s now belongs to this user", p.c_str());
  }
  if (int e = CloseFd(fd, tmp); e && !err) err = e;
  if (!err) err = Fault(Step::kReplace, p);
  if (!err && rename(tmp.c_str(), p.c_str()) != 0) err = errno;
  if (err) {
    unlink(tmp.c_str());
    return Failed(*stage == 2 ? "write" : "put in place", p, err);
  }
  *stage = 0;
  return kOk;
}

void RemoveStaleSaves(std::string_view name) {
  std::string p = FollowLinks(ResolvePath(name));
  std::string dir, base;
  SplitDir(p, dir, base);
  const std::string prefix = SavePrefix(base);
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n.substr(0, prefix.size()) != prefix) continue;
    char* end = nullptr;
    long pid = std::strtol(e->d_name + prefix.size(), &end, 10);
    if (end == e->d_name + prefix.size() || *end != '-' || std::strlen(end) != 7) continue;
    // A save still running in another copy of the program keeps its file.
    if (pid > 0 && pid <= INT_MAX && (kill(pid_t(pid), 0) == 0 || errno == EPERM)) continue;
    std::string full = (dir.empty() ? std::string() : dir + "/") + e->d_name;
    struct stat st;
    if (lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (unlink(full.c_str()) == 0) LogEvent("file: removed %s, left by a save that was cut short", full.c_str());
  }
  closedir(d);
}

}  // namespace kit::dos
