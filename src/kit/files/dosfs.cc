/*
 * Carries DOS file services over to Linux calls. Each service turns a DOS name into a Linux path
 * with ResolvePath, which drops a drive prefix, turns backslashes into slashes and finds each part
 * exactly or else case-blind, keeping a missing part as given. It then works on that path and maps
 * errno to a DOS code; ENOENT becomes file-not-found or path-not-found by whether the directory
 * exists. FindFiles lists one directory through DOS wildcard rules and an attribute mask built
 * from the mode bits. File owns one descriptor, opened only on a regular file, and a process-wide
 * fault hook can fail its open, write and close steps with a chosen errno.
 */
#include "kit/files/dosfs.hh"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "kit/files/dosfs_detail.hh"
#include "kit/log/log.hh"
#include "kit/text/ascii.hh"

namespace kit::dos {

using namespace detail;

namespace {

// A function-local static, so the hook is built on first use from any service. It stays empty
// until SetFaultHook fills it, and an empty hook makes Fault report no failure.
FaultHook& Hook() {
  static FaultHook hook;
  return hook;
}

// Names of different lengths never match; otherwise each byte is compared through Upper, so
// "readme.TXT" equals "README.txt".
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// "\" becomes "/"; a drive prefix names the current directory, so "C:\X" is "X" here.
std::string Normalise(std::string_view dosName) {
  std::string s(dosName);
  // Any character followed by a colon in the second place counts as a drive, so "C:" and "a:" are
  // both dropped; a colon elsewhere stays in the name.
  bool drive = s.size() >= 2 && s[1] == ':';
  if (drive) s.erase(0, 2);
  for (char& c : s)
    if (c == '\\') c = '/';
  // Leading slashes after a drive are dropped so the name stays relative to the current directory:
  // "C:\DOCS\A" becomes "DOCS/A", and "C:\" becomes the empty string.
  if (drive) s.erase(0, s.find_first_not_of('/') == std::string::npos ? s.size() : s.find_first_not_of('/'));
  return s;
}

// Looks one part up in dir: exactly, then case-blind.
bool LookupPart(const std::string& dir, const std::string& part, std::string& found) {
  // An empty dir means the current directory. The exact name is tried with lstat, so an exact
  // entry wins even when it is a dangling symbolic link, and then no case-blind scan runs.
  std::string full = (dir.empty() ? std::string(".") : dir) + "/" + part;
  struct stat st;
  if (lstat(full.c_str(), &st) == 0) {
    found = part;
    return true;
  }
  // The case-blind scan goes in readdir order: when several entries differ only in case, the first
  // one read is taken. On a miss, found is left as the caller set it.
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = readdir(d)) {
    if (SameNoCase(e->d_name, part)) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(d);
  return ok;
}

// Compares one part of a pattern (name or extension) with the same part of a name, position by
// position; "*" accepts the whole rest.
bool MatchPart(std::string_view p, std::string_view n) {
  size_t i = 0;
  for (; i < p.size(); ++i) {
    if (p[i] == '*') return true;
    if (p[i] == '?') continue;  // one character, or nothing at the end of the part
    if (i >= n.size() || Upper(p[i]) != Upper(n[i])) return false;
  }
  if (n.size() <= i) return true;
  return false;
}

void SplitExt(std::string_view s, std::string_view& name, std::string_view& ext, bool& hasDot) {
  size_t dot = s.rfind('.');
  // A leading dot does not start an extension, so ".profile" is all name with hasDot false, while
  // "a.b.c" splits at the last dot into "a.b" and "c".
  if (dot == std::string_view::npos || dot == 0) {
    name = s;
    ext = {};
    hasDot = false;
  } else {
    name = s.substr(0, dot);
    ext = s.substr(dot + 1);
    hasDot = true;
  }
}

// Built only from the mode and the name: a directory gets kDirectory and anything else gets
// kArchive. kSystem and kVolumeLabel are never set here.
uint8_t AttrOf(const std::string& base, const struct stat& st) {
  uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) a |= kDirectory;
  else a |= kArchive;
  // Read-only follows the owner's write bit alone; the group and other bits are ignored.
  if (!(st.st_mode & S_IWUSR)) a |= kReadOnly;
  // Dot files count as hidden, but the entries "." and ".." do not.
  if (!base.empty() && base[0] == '.' && base != "." && base != "..") a |= kHidden;
  return a;
}

// Devices, FIFOs and sockets are no DOS files: opening one could block or reach a terminal.
bool IsDosFile(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }

}  // namespace

namespace detail {

// Zero whenever no hook is installed, so outside tests every step runs for real.
int Fault(Step step, const std::string& path) { return Hook() ? Hook()(step, path) : 0; }

void SplitDir(const std::string& path, std::string& dir, std::string& base) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir.clear();
    base = path;
  } else {
    // A slash at the start keeps "/" as the directory, so "/x" splits into "/" and "x". A trailing
    // slash leaves base empty: "a/" gives "a" and "".
    dir = path.substr(0, slash == 0 ? 1 : slash);
    base = path.substr(slash + 1);
  }
}

// ENOENT is "file not found" when the directory is there and "path not found" when it is not.
int NotFoundCode(const std::string& path) {
  std::string dir, base;
  SplitDir(path, dir, base);
  struct stat st;
  // stat follows links, and the target must be a directory. "x" with no slash checks "." and gives
  // 2; "missing/x" gives 3; a directory part that is a plain file also gives 3.
  if (stat(dir.empty() ? "." : dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kFileNotFound;
  return kPathNotFound;
}

int PathError(int err, const std::string& path) { return err == ENOENT ? NotFoundCode(path) : ErrnoToDos(err); }

// The message carries strerror's text for err. The code returned goes through PathError, so a
// logged ENOENT still tells file-not-found from path-not-found.
int Failed(const char* what, const std::string& path, int err) {
  LogEvent("file: cannot %s %s: %s", what, path.c_str(), std::strerror(err));
  return PathError(err, path);
}

}  // namespace detail

int ErrnoToDos(int err) {
  switch (err) {
    case 0: return kOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return kPathNotFound;
    case EACCES: case EPERM: case EISDIR: case EEXIST: case ENOTEMPTY: case EROFS: return kAccessDenied;
    case EMFILE: case ENFILE: return kTooManyOpen;
    case ENOMEM: return kInsufficientMemory;
    case EXDEV: return kNotSameDevice;
    case ENOSPC: case EDQUOT: return kDiskFull;
    case EBADF: return kInvalidHandle;
    case EIO: case ENXIO: case ENODEV: return kDriveNotReady;
    // Any errno not listed, EINVAL for one, is reported as access denied.
    default: return kAccessDenied;
  }
}

std::string ResolvePath(std::string_view dosName) {
  std::string path = Normalise(dosName);
  // An absolute name keeps its leading slash; a relative one builds up from nothing and is looked
  // up under ".".
  std::string out = (!path.empty() && path[0] == '/') ? "/" : "";
  size_t pos = 0;
  while (pos < path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(pos, slash - pos);
    pos = slash + 1;
    // Empty parts from doubled or trailing slashes are skipped, so "a//b/" resolves like "a/b".
    if (part.empty()) continue;
    std::string found = part;
    // "." and ".." are kept literally. When a part is not found, found keeps the name as given,
    // and later parts are looked up under that missing directory, where they also stay as given.
    // Example: "docs\readme.txt" with an entry "Docs" holding "README.TXT" gives
    // "Docs/README.TXT".
    if (part != "." && part != "..") LookupPart(out.empty() ? "." : out, part, found);
    if (out.empty()) out = found;
    else if (out.back() == '/') out += found;
    else out += "/" + found;
  }
  return out;
}

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::string_view pn, pe, nn, ne;
  bool pDot, nDot;
  SplitExt(pattern, pn, pe, pDot);
  SplitExt(name, nn, ne, nDot);
  if (!MatchPart(pn, nn)) return false;
  // Without a dot in the pattern, only names with no extension match. So "*" takes "README" but
  // not "A.TXT", while "*.*" takes both because an empty extension passes "*".
  if (!pDot) return ne.empty() && !nDot;
  return MatchPart(pe, ne);
}

int FindFiles(std::string_view pattern, uint8_t attrMask, std::vector<DirEntry>& out) {
  out.clear();
  std::string norm = Normalise(pattern);
  std::string dirPart, base;
  SplitDir(norm, dirPart, base);
  // The directory part goes through ResolvePath case-blind; the last part is matched by the scan
  // below instead.
  std::string dir = dirPart.empty() ? std::string(".") : ResolvePath(dirPart);
  struct stat dst;
  if (stat(dir.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) return kPathNotFound;
  // A pattern ending in a slash names no file: the directory exists, but nothing is searched.
  if (base.empty()) return kFileNotFound;
  DIR* d = opendir(dir.c_str());
  // An opendir ENOENT here means the directory vanished after the stat, so it is reported as path
  // not found.
  if (!d) return ErrnoToDos(errno) == kFileNotFound ? kPathNotFound : ErrnoToDos(errno);
  bool wild = HasWildcards(base);
  bool device = false;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (wild ? !WildcardMatch(base, name) : !SameNoCase(base, name)) continue;
    struct stat st;
    std::string full = dir + "/" + name;
    // stat follows links, so a link is listed with its target's attributes and size, and a
    // dangling link is left out.
    if (stat(full.c_str(), &st) != 0) continue;
    if (!IsDosFile(st)) {
      // A wildcard search simply skips devices, FIFOs and sockets; only an exact name that is one
      // ends the search with an error.
      if (wild) continue;
      LogEvent("file: %s is a device, FIFO or socket, not a file", full.c_str());
      device = true;
      break;
    }
    uint8_t a = AttrOf(name, st);
    // Only the hidden, system and directory bits must be allowed by the mask; read-only and
    // archive never exclude an entry. With mask 0 a directory (0x10) is dropped; with mask 0x10 it
    // is listed.
    if ((a & (kHidden | kSystem | kDirectory)) & ~attrMask) continue;
    DirEntry de;
    de.name = name;
    de.attr = a;
    // Directories report size 0; the date and time below are the modification time in local time.
    de.size = S_ISDIR(st.st_mode) ? 0 : uint32_t(st.st_size);
    struct tm tm;
    localtime_r(&st.st_mtime, &tm);
    de.year = tm.tm_year + 1900;
    de.month = tm.tm_mon + 1;
    de.day = tm.tm_mday;
    de.hour = tm.tm_hour;
    de.minute = tm.tm_min;
    de.second = tm.tm_sec;
    out.push_back(std::move(de));
    // An exact name takes only the first case-blind match.
    if (!wild) break;
  }
  closedir(d);
  if (device) return kPathNotFound;  // a device or FIFO named exactly: no name for a DOS file
  // Success needs at least one entry; names that matched but were filtered out still end as file
  // not found.
  return out.empty() ? kFileNotFound : kOk;
}

int GetAttr(std::string_view name, uint8_t& attr) {
  std::string p = ResolvePath(name);
  struct stat st;
  // stat follows a link, so the attributes are its target's, while hidden is judged by the link's
  // own name.
  if (stat(p.c_str(), &st) != 0) return PathError(errno, p);
  std::string dir, base;
  SplitDir(p, dir, base);
  attr = AttrOf(base, st);
  return kOk;
}

int SetAttr(std::string_view name, uint8_t attr) {
  std::string p = ResolvePath(name);
  struct stat st;
  if (stat(p.c_str(), &st) != 0) return PathError(errno, p);
  if (!IsDosFile(st)) return kPathNotFound;  // never a chmod of a device node
  // The permission bits and the setuid, setgid and sticky bits are kept; only write bits change.
  // Example: 0664 set read-only becomes 0444, and clearing read-only again gives 0644, since only
  // the owner's write bit comes back.
  mode_t m = st.st_mode & 07777;
  if (attr & kReadOnly) m &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
  else m |= S_IWUSR;
  if (chmod(p.c_str(), m) != 0) return Failed("set the attributes of", p, errno);
  return kOk;
}

int Erase(std::string_view name) {
  std::string p = ResolvePath(name);
  struct stat st;
  // lstat, so a symbolic link is judged and removed itself, never its target.
  if (lstat(p.c_str(), &st) != 0) return PathError(errno, p);
  if (S_ISDIR(st.st_mode)) return kAccessDenied;
  // Other special files are not DOS files and give 3, as in FindFiles.
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return kPathNotFound;
  if (!(st.st_mode & S_IWUSR)) return kAccessDenied;  // read-only files are not erased
  if (unlink(p.c_str()) != 0) return Failed("erase", p, errno);
  return kOk;
}

int Rename(std::string_view from, std::string_view to) {
  std::string a = ResolvePath(from), b = ResolvePath(to);
  struct stat st;
  if (lstat(a.c_str(), &st) != 0) return PathError(errno, a);
  if (!IsDosFile(st) && !S_ISLNK(st.st_mode)) return kPathNotFound;
  // lstat sees even a dangling link at the destination, so that is refused too.
  if (lstat(b.c_str(), &st) == 0) return kAccessDenied;  // DOS never renames over a file
  // errno still holds the failed lstat's code. A destination whose directory is missing gives 3
  // before rename is tried; other lstat errors are left for rename to report.
  if (errno == ENOENT && NotFoundCode(b) == kPathNotFound) return kPathNotFound;
  if (rename(a.c_str(), b.c_str()) != 0) return Failed("rename", a + " to " + b, errno);
  return kOk;
}


std::string FindDataFile(std::string_view name) {
  std::string local = ResolvePath(name);
  struct stat st;
  // The name as given, resolved from the current directory, wins when it is a regular file.
  if (stat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return local;
  std::vector<std::string> dirs;
  if (const char* home = getenv("QUOREL_HOME"); home && *home) dirs.push_back(home);
  if (const char* share = getenv("QUOREL_SHARE_DIR")) {
    if (*share) dirs.push_back(share);
  } else {
#ifdef QUOREL_SHARE_DIR
    dirs.push_back(QUOREL_SHARE_DIR);
#endif
  }
  for (const std::string& d : dirs) {
    std::string found;
    // The whole name is matched as one entry of each folder, case-blind. A match that is not a
    // regular file moves on to the next folder, and no match anywhere gives the empty string.
    if (LookupPart(d, std::string(name), found)) {
      std::string p = d + "/" + found;
      if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return p;
    }
  }
  return std::string();
}

std::string CurrentDirectory() {
  std::vector<char> buf(4096);
  // getcwd fails on a path longer than the 4096-byte buffer or on other errors; the empty result
  // is the only sign of that.
  if (getcwd(buf.data(), buf.size()) == nullptr) return std::string();
  return std::string(buf.data());
}

// Close's result is dropped here; call Close directly to see a failed close.
File::~File() { Close(); }

// The source is left with no descriptor, so its destructor closes nothing.
File::File(File&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)) { o.fd_ = -1; }

// A self-move would close the descriptor it is about to keep, hence the guard; otherwise the
// current descriptor is closed first.
File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    Close();
    fd_ = o.fd_;
    path_ = std::move(o.path_);
    o.fd_ = -1;
  }
  return *this;
}

// Replaces any earlier hook; passing an empty function turns faults off.
void SetFaultHook(FaultHook hook) { Hook() = std::move(hook); }

int File::Open(std::string_view name, Mode mode) { return OpenPath(ResolvePath(name), mode); }

int File::OpenPath(const std::string& path, Mode mode) {
  // Any open descriptor is closed first, so a failed open leaves the File closed.
  Close();
  // Non-blocking and no controlling terminal while it is opened: a FIFO or a tty swapped in
  // after the look below is refused by the check after the open, never waited on.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case Mode::kRead: flags |= O_RDONLY; break;
    case Mode::kReadWrite: flags |= O_RDWR; break;
    // kCreate empties an existing file; kAppend opens write-only, and every write goes to the end.
    case Mode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::kAppend: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
  }
  struct stat st;
  // This first look follows links and lets a missing name through to open. It refuses directories
  // (5) and special files (3) before open could block on them.
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    LogEvent("file: %s is not a regular file; not opened", path.c_str());
    return S_ISDIR(st.st_mode) ? kAccessDenied : kPathNotFound;
  }
  // A hook errno is used as open's failure, and open is not called.
  int err = Fault(Step::kOpen, path);
  // New files get 0644 less the process umask.
  int fd = err ? -1 : open(path.c_str(), flags, 0644);
  if (fd < 0) {
    if (!err) err = errno;
    // A missing file opened for reading is an ordinary answer and returns without a log line.
    // Every other failure is logged by Failed, which still maps ENOENT through NotFoundCode.
    if (err == ENOENT && (mode == Mode::kRead || mode == Mode::kReadWrite)) return NotFoundCode(path);
    return Failed("open", path, err);
  }
  // The check is repeated on the descriptor itself, for a name swapped to a special file between
  // the look above and the open.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    LogEvent("file: %s is not a regular file; not opened", path.c_str());
    return kPathNotFound;
  }
  // Blocking mode comes back, so Read and Write wait as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  path_ = path;
  return kOk;
}

int File::Read(void* buf, size_t n, size_t* got) {
  if (fd_ < 0) return kInvalidHandle;
  size_t done = 0;
  // Loops until n bytes are in or the file ends; EINTR is retried, so a short *got with kOk means
  // end of file. got may be null. On an error, *got holds the bytes read before it.
  while (done < n) {
    ssize_t r = read(fd_, static_cast<char*>(buf) + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (got) *got = done;
      return Failed("read", path_, errno);
    }
    if (r == 0) break;
    done += size_t(r);
  }
  if (got) *got = done;
  return kOk;
}

int File::Write(const void* buf, size_t n) {
  if (fd_ < 0) return kInvalidHandle;
  size_t done = 0;
  while (done < n) {
    // The hook is asked before every write call, so a test can fail a write partway through.
    if (int e = Fault(Step::kWrite, path_)) return Failed("write", path_, e);
    ssize_t r = write(fd_, static_cast<const char*>(buf) + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Failed("write", path_, errno);
    }
    // Short writes continue from where they stopped; only all n bytes written give kOk.
    done += size_t(r);
  }
  return kOk;
}

int File::Seek(int64_t pos) {
  if (fd_ < 0) return kInvalidHandle;
  // Positions are absolute. A negative pos makes lseek fail with EINVAL, which ErrnoToDos reports
  // as access denied.
  if (lseek(fd_, pos, SEEK_SET) < 0) return ErrnoToDos(errno);
  return kOk;
}

int64_t File::Size() const {
  struct stat st;
  // A closed File or a failed fstat gives 0, the same as an empty file; Eof compares this with
  // Position.
  if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

int64_t File::Position() const {
  if (fd_ < 0) return 0;
  off_t p = lseek(fd_, 0, SEEK_CUR);
  return p < 0 ? 0 : p;
}

int File::Close() {
  if (fd_ < 0) return kOk;
  int err = Fault(Step::kClose, path_);
  // A hook errno takes precedence over close's own, yet the descriptor is really closed either
  // way.
  if (close(fd_) != 0 && !err) err = errno;
  // Marked closed even after a failed close, so a second Close returns kOk.
  fd_ = -1;
  return err ? Failed("close", path_, err) : kOk;
}

}  // namespace kit::dos
