#include "kit/printer/printer.hh"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "kit/log/log.hh"

extern char** environ;

namespace kit {

namespace {

// A printer that takes nothing for this long is off line. Terminal mode does not read
// the serial line meanwhile, so the waits are kept short.
constexpr int kStallMs = 2000;
// How long closing waits for a spooler to take the job.
constexpr int kSpoolerExitMs = 1000;
// How long a spooler still running at exit has to end after SIGTERM, and then after SIGKILL.
constexpr int kStrayGraceMs = 500;

bool WriteAll(int fd, const void* data, size_t n) {
  auto p = static_cast<const unsigned char*>(data);
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= size_t(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pfd{fd, POLLOUT, 0};
      int r = poll(&pfd, 1, kStallMs);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

void SleepMs(int ms) {
  timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

// Spoolers still running when their printer was closed: reaped once they end, and
// ended when the last holder goes (the program ends), so none is left behind running
// or a zombie: SIGTERM to the spooler's process group, and SIGKILL after a short grace.
class SpoolerStrays {
 public:
  ~SpoolerStrays() {
    Reap();
    for (int sig : {SIGTERM, SIGKILL}) {
      if (pids_.empty()) break;
      for (pid_t pid : pids_) {
        LogEvent("printer: spooler %d still running at exit: %s", int(pid), sig == SIGTERM ? "SIGTERM" : "SIGKILL");
        kill(-pid, sig);
      }
      for (int waited = 0; !pids_.empty() && waited < kStrayGraceMs; waited += 10) {
        SleepMs(10);
        Reap();
      }
    }
  }
  void Add(pid_t pid) { pids_.push_back(pid); }
  // Never blocks.
  void Reap() {
    std::erase_if(pids_, [](pid_t pid) {
      pid_t r = waitpid(pid, nullptr, WNOHANG);
      return r == pid || (r < 0 && errno == ECHILD);
    });
  }

 private:
  std::vector<pid_t> pids_;
};

namespace {

class DevicePrinter : public Printer {
 public:
  explicit DevicePrinter(int fd) : fd_(fd) {}
  ~DevicePrinter() override { Close(); }
  bool Write(const void* data, size_t n) override { return fd_ >= 0 && WriteAll(fd_, data, n); }
  bool Close() override {
    if (fd_ < 0) return true;
    int rc = close(fd_);
    fd_ = -1;
    return rc == 0;
  }

 private:
  int fd_;
};

class SpoolerPrinter : public Printer {
 public:
  SpoolerPrinter(int fd, pid_t pid, std::shared_ptr<SpoolerStrays> strays)
      : fd_(fd), pid_(pid), strays_(std::move(strays)) {}
  ~SpoolerPrinter() override { Close(); }
  bool Write(const void* data, size_t n) override { return fd_ >= 0 && WriteAll(fd_, data, n); }
  bool Close() override {
    if (fd_ < 0) return true;
    close(fd_);
    fd_ = -1;
    strays_->Reap();
    // The spooler ends once it has read the end of the job.
    for (int waited = 0; waited <= kSpoolerExitMs; waited += 10) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      if (r < 0 && errno != EINTR) return false;
      SleepMs(10);
    }
    LogEvent("printer: spooler %d has not ended %d ms after its job; left to finish", int(pid_), kSpoolerExitMs);
    strays_->Add(pid_);  // still busy: let it finish on its own, reaped later
    return false;
  }

 private:
  int fd_;
  pid_t pid_;
  std::shared_ptr<SpoolerStrays> strays_;
};

std::unique_ptr<Printer> OpenDevice(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return nullptr;
  return std::make_unique<DevicePrinter>(fd);
}

std::unique_ptr<Printer> OpenSpooler(const std::string& command, std::shared_ptr<SpoolerStrays> strays) {
  signal(SIGPIPE, SIG_IGN);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, pipe;
  sigemptyset(&none);
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &pipe);
  // A process group of its own: keys typed at the terminal never signal the spooler.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    LogEvent("printer: cannot start the spooler \"%s\": %s", command.c_str(), std::strerror(rc));
    return nullptr;
  }
  LogEvent("printer: spooler %d started: %s", int(pid), command.c_str());
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  return std::make_unique<SpoolerPrinter>(fds[1], pid, std::move(strays));
}

}  // namespace

PrinterKit::PrinterKit() : strays_(std::make_shared<SpoolerStrays>()) {}

PrinterKit::~PrinterKit() = default;

std::string PrinterKit::Destination(int port) {
  std::string var = "QUOREL_LPT" + std::to_string(port);
  const char* v = std::getenv(var.c_str());
  return (v && *v) ? std::string(v) : std::string("|lp");
}

std::unique_ptr<Printer> PrinterKit::Open(int port) {
  strays_->Reap();
  if (port < 1 || port > 3) return nullptr;
  std::string where = Destination(port);
  if (where[0] == '|') {
    std::string command = where.substr(1);
    if (command.find_first_not_of(" \t") == std::string::npos) return nullptr;
    return OpenSpooler(command, strays_);
  }
  return OpenDevice(where);
}

std::unique_ptr<PrinterKit> MakePrinterKit() { return std::make_unique<PrinterKit>(); }

}  // namespace kit
