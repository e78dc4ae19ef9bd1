/*
 * Gives paths fixed at build time, and a scratch directory the process works in for the life of
 * the object.
 */
#include "support/paths.hh"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace testing_support {

// These return macros set at build time.
std::string BuildDir() { return QUOREL_BUILD_DIR; }
std::string ShareDir() { return QUOREL_BUILD_SHARE; }
std::string SourceDir() { return QUOREL_SOURCE_DIR; }

ScratchDir::ScratchDir() {
  std::string tmpl = (fs::temp_directory_path() / "quorel-test-XXXXXX").string();
  // mkdtemp replaces XXXXXX with a unique suffix and creates the directory.
  path_ = mkdtemp(tmpl.data());
  oldCwd_ = fs::current_path().string();
  fs::current_path(path_);
  if (const char* share = std::getenv("QUOREL_SHARE_DIR")) oldShare_ = share;
  // The old value is saved first, so the destructor can put it back or unset it.
  setenv("QUOREL_SHARE_DIR", "", 1);
}

ScratchDir::~ScratchDir() {
  if (oldShare_) setenv("QUOREL_SHARE_DIR", oldShare_->c_str(), 1);
  else unsetenv("QUOREL_SHARE_DIR");
  std::error_code ec;
  // The error_code overloads keep the destructor from throwing. The process leaves the directory
  // before the tree is removed.
  fs::current_path(oldCwd_, ec);
  // Read-only files left by a test must not stop the clean-up.
  for (auto& e : fs::recursive_directory_iterator(path_, ec))
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void ScratchDir::CopyData(const std::string& name) const {
  fs::copy_file(fs::path(ShareDir()) / name, fs::path(path_) / name, fs::copy_options::overwrite_existing);
}

void ScratchDir::Write(const std::string& name, const std::string& bytes) const {
  // Any earlier contents of the file are replaced.
  std::ofstream(fs::path(path_) / name, std::ios::binary) << bytes;
}

std::string ScratchDir::Read(const std::string& name) const {
  std::ifstream in(fs::path(path_) / name, std::ios::binary);
  std::ostringstream ss;
  // A file that is not there reads as an empty string.
  ss << in.rdbuf();
  return ss.str();
}

bool ScratchDir::Exists(const std::string& name) const { return fs::exists(fs::path(path_) / name); }

}  // namespace testing_support
