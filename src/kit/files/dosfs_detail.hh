// Pieces of the DOS file services shared by their source files.
#pragma once

#include <string>

#include "kit/files/dosfs.hh"

namespace kit::dos::detail {

// The errno a test wants this step to fail with, or 0.
int Fault(Step step, const std::string& path);
// "a/b/c" into "a/b" and "c"; a name without a slash has an empty directory.
void SplitDir(const std::string& path, std::string& dir, std::string& base);
// ENOENT is "file not found" when the directory is there and "path not found" when it is not.
int NotFoundCode(const std::string& path);
int PathError(int err, const std::string& path);
// Logs "cannot WHAT PATH: reason" and gives the DOS code of err.
int Failed(const char* what, const std::string& path, int err);

}  // namespace kit::dos::detail
