/*
 * Turns a dial string into a host and port. Text that names a host is used directly, and plain
 * digits are looked up in a directory file read whole from disk. The result is then split into
 * host and port, with 23 as the default port. InterpretDialString relies on LookUpDirectory, which
 * uses ReadDirectoryFile; failures come back as a reason in *why, except directory read errors,
 * which go only to the log.
 */
#include "modem/modem_dial.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "kit/log/log.hh"
#include "kit/serial/tcp_socket.hh"
#include "kit/text/ascii.hh"

namespace modem {

namespace {

// Strips spaces, tabs, CR and LF from both ends; an all-blank string gives "".
std::string Trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(a, b - a + 1));
}

// Keeps digits only, so "555-0123" and "555 0123" both become 5550123.
std::string DigitsOf(std::string_view s) {
  std::string d;
  for (char c : s)
    if (kit::IsDigit(c)) d.push_back(c);
  return d;
}

// A colon, or any letter other than W, marks a host name; digits with W or punctuation stay a
// number, e.g. 9W5550123.
bool NamesHost(std::string_view s) {
  for (char c : s) {
    if (c == ':') return true;
    if (kit::IsLetter(c) && c != 'W' && c != 'w') return true;
  }
  return false;
}

}  // namespace

bool ReadDirectoryFile(const std::string& path, std::string* text, std::string* why) {
  // Non-blocking, so a FIFO without a writer cannot hold the modem up; then only a regular
  // file of sensible size is read (a device such as /dev/zero never ends).
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *why = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = false;
  if (fstat(fd, &st) != 0) {
    *why = path + ": " + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    *why = path + ": not a regular file";
  } else if (st.st_size > kDirectoryFileLimit) {
    *why = path + ": larger than " + std::to_string(kDirectoryFileLimit) + " bytes";
  } else {
    text->clear();
    char buf[4096];
    ssize_t n = 0;
    for (;;) {
      n = read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text->append(buf, size_t(n));
      // Reading stops once the text passes the limit; n is then positive, so the file is reported
      // as having grown.
      if (text->size() > size_t(kDirectoryFileLimit)) break;
    }
    // Success needs a read that reached end of file.
    ok = n == 0;
    if (!ok) *why = path + ": " + (n < 0 ? std::strerror(errno) : "grew while being read");
  }
  close(fd);
  return ok;
}

// The first line whose left side, reduced to digits, equals digits decides. An empty right side
// makes the lookup fail instead of trying later lines.
bool LookUpDirectory(const std::string& path, const std::string& digits, std::string* target) {
  if (path.empty() || digits.empty()) return false;
  std::string text, why;
  if (!ReadDirectoryFile(path, &text, &why)) {
    kit::LogEvent("modem: directory not read: %s", why.c_str());
    return false;
  }
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (DigitsOf(std::string_view(line).substr(0, eq)) != digits) continue;
    *target = Trim(std::string_view(line).substr(eq + 1));
    return !target->empty();
  }
  return false;
}

bool InterpretDialString(std::string_view dial, const std::string& directoryPath, DialTarget* out, std::string* why) {
  std::string s = Trim(dial);
  // Only one leading T or P is dropped, in either case.
  if (!s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'P' || s[0] == 'p')) s = Trim(std::string_view(s).substr(1));
  std::string target;
  if (NamesHost(s)) {
    target = s;
  } else {
    std::string digits = DigitsOf(s);
    if (digits.empty()) {
      *why = "nothing to dial";
      return false;
    }
    if (!LookUpDirectory(directoryPath, digits, &target)) {
      *why = digits + " is not in the modem directory";
      return false;
    }
  }
  // A target with no host, such as ":23", is rejected.
  if (!kit::SplitHostPort(target, &out->host, &out->port, "23") || out->host.empty()) {
    *why = "cannot dial " + target;
    return false;
  }
  return true;
}

}  // namespace modem
