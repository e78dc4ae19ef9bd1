// What a dial string reaches. A leading T or P (tone or pulse) is dropped. A string that
// holds ":" or a letter (other than W, wait for dial tone) is host[:port], port 23 by
// default; otherwise its digits alone are looked up in the directory file named by
// QUOREL_MODEM_DIRECTORY, whose lines read "5550123 = host:port" ("#" starts a comment).
#pragma once

#include <string>
#include <string_view>

namespace modem {

struct DialTarget {
  std::string host;
  std::string port;
};

// False, with the reason in *why, when the string reaches nothing.
bool InterpretDialString(std::string_view dial, const std::string& directoryPath, DialTarget* out, std::string* why);
// Only a regular file up to this size is read as the directory; it is opened without
// blocking, so a FIFO or a device named there cannot hold the modem up.
constexpr long kDirectoryFileLimit = 1 << 20;

// Reads the directory file whole, or gives the reason it cannot be read.
bool ReadDirectoryFile(const std::string& path, std::string* text, std::string* why);
// The entry for the digits, or false (the reason a file could not be read goes to the log).
bool LookUpDirectory(const std::string& path, const std::string& digits, std::string* target);

}  // namespace modem
