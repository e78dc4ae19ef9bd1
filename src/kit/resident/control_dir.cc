/*
 * Picks and vets the per-user directory for control sockets. ControlDirPath only builds the path,
 * and PrepareControlDir makes it if needed, then refuses it unless lstat shows a directory owned
 * by uid with no group or other permission bits.
 */
#include "kit/resident/control_dir.hh"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace kit::resident {

std::string ControlDirPath(const char* xdgRuntimeDir, uid_t uid) {
  // Only an absolute value counts: an unset, empty or relative one falls back to /tmp, e.g. uid
  // 1000 gives /tmp/kestri-1000.
  if (xdgRuntimeDir != nullptr && xdgRuntimeDir[0] == '/') return std::string(xdgRuntimeDir) + "/kestri";
  return "/tmp/kestri-" + std::to_string(uid);
}

bool PrepareControlDir(const std::string& path, uid_t uid, std::string* error) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = "cannot make " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  // lstat, not stat, so a symlink at path fails the S_ISDIR test instead of being followed.
  if (lstat(path.c_str(), &st) != 0) {
    *error = "cannot look at " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = path + " is not a directory; refused";
    return false;
  }
  if (st.st_uid != uid) {
    *error = path + " belongs to another user; refused";
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    *error = path + " is open to other users (mode " + std::to_string((st.st_mode >> 6) & 7) +
             std::to_string((st.st_mode >> 3) & 7) + std::to_string(st.st_mode & 7) + "); refused";
    return false;
  }
  return true;
}

}  // namespace kit::resident
