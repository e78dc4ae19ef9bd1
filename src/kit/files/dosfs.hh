// DOS file services on the Linux file system. Names may use "\" or "/"; each part of a
// name is looked up exactly, then case-blind, as DOS names are. A drive prefix "X:"
// names the current directory. Results are DOS error codes (0 = success). Only regular
// files and directories are DOS files here: a device, FIFO or socket is "path not found",
// so nothing the program writes for the user can land on a terminal or block on a pipe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::dos {

enum : uint8_t {
  kReadOnly = 0x01,
  kHidden = 0x02,
  kSystem = 0x04,
  kVolumeLabel = 0x08,
  kDirectory = 0x10,
  kArchive = 0x20,
  kAnyFile = 0x3F,
};

// DOS error codes used by the program.
enum : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpen = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInsufficientMemory = 8,
  kInvalidDrive = 15,
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kWriteProtected = 19,
  kDriveNotReady = 21,
  kDiskFull = 101,   // reported by writes that come up short
  kReadPastEnd = 100,
};

// ENOENT gives 2 (file not found); use NotFoundCode where the path tells 2 from 3.
int ErrnoToDos(int err);

struct DirEntry {
  std::string name;     // as on disk
  uint8_t attr = 0;
  uint32_t size = 0;
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The Linux path for a DOS name: existing parts resolved case-blind; a missing last part kept as given.
std::string ResolvePath(std::string_view dosName);
// DOS wildcard match of one name (case-blind); "*.*" matches every name.
bool WildcardMatch(std::string_view pattern, std::string_view name);
bool HasWildcards(std::string_view name);
// Directory search: entries matching the pattern whose attributes fit the mask
// (normal files always; hidden, system and directories only when asked for).
int FindFiles(std::string_view pattern, uint8_t attrMask, std::vector<DirEntry>& out);
int GetAttr(std::string_view name, uint8_t& attr);
int SetAttr(std::string_view name, uint8_t attr);
// Deletes a file; read-only files and directories are refused (5).
int Erase(std::string_view name);
// Never renames over an existing name (5).
int Rename(std::string_view from, std::string_view to);
// Writes a whole file through a temporary file in the same directory, fsync and rename, so a
// crash or a full disk never leaves half a file. mode is the Linux permission of the file.
// A symbolic link is followed and its target replaced in the target's directory, so the
// link stays. A target that is read-only, not writable or not a regular file is refused
// before anything is written. Where the directory takes no temporary file but the file is
// writable, the file is rewritten in place. The temporary file is mode 0600 until it is
// complete and carries a name RemoveStaleSaves knows.
// On failure *stage tells where: 1 creating, 2 writing, 3 closing and putting in place.
int WriteFileAtomic(std::string_view name, const std::vector<uint8_t>& bytes, unsigned mode, int* stage = nullptr);
// Removes the temporary files of saves of name that were cut short (their process is gone).
void RemoveStaleSaves(std::string_view name);
// A read-only data file: the current directory, then $QUOREL_HOME, then the installed share
// folder ($QUOREL_SHARE_DIR when set, empty for none; else the one built in).
std::string FindDataFile(std::string_view name);
// The current directory as an absolute path; empty when it cannot be told.
std::string CurrentDirectory();

// Tests make single steps of the services fail, to show failures that root never meets.
enum class Step { kOpen, kCreateTemp, kWrite, kSync, kClose, kReplace };
// Called before each step with the path it works on; a non-zero result is the errno it fails with.
using FaultHook = std::function<int(Step step, const std::string& path)>;
void SetFaultHook(FaultHook hook);

class File {
 public:
  enum class Mode { kRead, kReadWrite, kCreate, kAppend };
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& o) noexcept;
  File& operator=(File&& o) noexcept;

  // A name that is no regular file (a directory 5; a device, FIFO or socket 3) is refused
  // without blocking and without opening it.
  int Open(std::string_view name, Mode mode);
  // Opens a path as it is (already resolved), e.g. a data file.
  int OpenPath(const std::string& path, Mode mode);
  int Read(void* buf, size_t n, size_t* got);
  int Write(const void* buf, size_t n);
  int Seek(int64_t pos);
  int64_t Size() const;
  int64_t Position() const;
  bool Eof() const { return Position() >= Size(); }
  int Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string path_;  // for the diagnostics log
};

}  // namespace kit::dos
