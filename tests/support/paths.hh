// Where the built programs and data files are, and a scratch directory per test.
#pragma once

#include <optional>
#include <string>

namespace testing_support {

std::string BuildDir();
std::string ShareDir();     // the built QUOREL.INF, QUOREL.HLP, ...
std::string SourceDir();

// A fresh empty directory that is removed again when the object goes; the process works in it
// meanwhile. Data files installed on the machine are out of sight meanwhile (QUOREL_SHARE_DIR
// empty, also for the programs a test starts), so what a test finds does not hang on an install.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  // Copies a built data file (e.g. "QUOREL.INF") into the directory.
  void CopyData(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
  std::string oldCwd_;
  std::optional<std::string> oldShare_;
};

}  // namespace testing_support
