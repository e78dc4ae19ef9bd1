// DOS file services on the Linux file system. Names may use "\" or "/"; each part of a
// name is looked up exactly, then case-blind, as DOS names are. A drive prefix "X:"
// names the current directory. Results are DOS error codes (0 = success).
#pragma once

#include <cstdint>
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
int Erase(std::string_view name);
int Rename(std::string_view from, std::string_view to);
// Writes a whole file through a temporary file in the same directory, fsync and rename, so a
// crash or a full disk never leaves half a file. mode is the Linux permission of the file.
// On failure *stage tells where: 1 creating, 2 writing, 3 closing and putting in place.
int WriteFileAtomic(std::string_view name, const std::vector<uint8_t>& bytes, unsigned mode, int* stage = nullptr);
// A read-only data file: the current directory, then $QUOREL_HOME, then the installed share folder.
std::string FindDataFile(std::string_view name);

class File {
 public:
  enum class Mode { kRead, kReadWrite, kCreate, kAppend };
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& o) noexcept;
  File& operator=(File&& o) noexcept;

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
};

}  // namespace kit::dos
