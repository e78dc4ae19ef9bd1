/*
 * The log file is a single LogFile, opened on first use from QUOREL_LOG. LogEvent builds a line of
 * local time with milliseconds, the process id and the formatted text, then appends it. ReopenLog
 * closes the current file and opens another path; a null or empty path turns the log off.
 */
#include "kit/log/log.hh"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kit {

namespace {

struct LogFile {
  LogFile() { Open(std::getenv("QUOREL_LOG")); }
  ~LogFile() { Close(); }
  void Open(const char* path) {
    Close();
    if (path && *path) fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fd = -1;
};

LogFile& Log() {
  // A function-local static, so the environment is first read by whichever log call comes first.
  static LogFile log;
  return log;
}

}  // namespace

bool LogEnabled() { return Log().fd >= 0; }

void ReopenLog(const char* path) { Log().Open(path); }

void LogEvent(const char* format, ...) {
  int fd = Log().fd;
  if (fd < 0) return;
  char line[1024];
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm local{};
  localtime_r(&tv.tv_sec, &local);
  int n = int(std::strftime(line, sizeof line, "%Y-%m-%d %H:%M:%S", &local));
  // tv_usec / 1000 gives the milliseconds, e.g. 123456 µs gives ".123".
  n += std::snprintf(line + n, sizeof line - size_t(n), ".%03d [%d] ", int(tv.tv_usec / 1000), int(getpid()));
  va_list args;
  va_start(args, format);
  // The extra byte held back here keeps room for the newline.
  int m = std::vsnprintf(line + n, sizeof line - size_t(n) - 1, format, args);
  va_end(args);
  if (m < 0) m = 0;
  n += m;
  // vsnprintf reports the untruncated length, so n is clamped to keep line[n++] inside the
  // 1024-byte buffer.
  if (n > int(sizeof line) - 1) n = int(sizeof line) - 1;
  line[n++] = '\n';
  // One write per line: O_APPEND keeps lines from two programs whole.
  ssize_t ignored = ::write(fd, line, size_t(n));
  (void)ignored;
}

}  // namespace kit
