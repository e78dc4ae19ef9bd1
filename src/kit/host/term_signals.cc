#include "kit/host/term_signals.hh"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kit::term {

namespace {

// Everything below is plain data, set up before a handler can look at it and never
// destroyed, so a handler or an exit hook may read it at any moment.
volatile sig_atomic_t gEndSignals = 0;
volatile sig_atomic_t gLastEnd = 0;
volatile sig_atomic_t gHangUp = 0;
volatile sig_atomic_t gResized = 0;
int gWake[2] = {-1, -1};

volatile sig_atomic_t gArmed = 0;
int gFd = -1;
termios gOriginal;
char gBytes[512];
size_t gLength = 0;
bool gAtExitRegistered = false;

struct DeviceSlot {
  volatile sig_atomic_t armed;
  int fd;
  termios original;
  char lock[PATH_MAX];
};
DeviceSlot gDevices[8];

// After this many termination signals the handler restores and ends the program itself.
constexpr int kEndSignalsAtOnce = 3;

constexpr int kEnding[] = {SIGTERM, SIGHUP, SIGINT};
// Signals whose default action ends the program (SIGKILL and SIGSTOP cannot be caught;
// the real-time signals are added at run time).
constexpr int kFatal[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,    SIGABRT, SIGQUIT,  SIGTRAP, SIGSYS,
                          SIGXCPU, SIGXFSZ, SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
                          SIGPWR,  SIGSTKFLT};

void Wake() {
  if (gWake[1] < 0) return;
  char byte = 1;
  ssize_t ignored = write(gWake[1], &byte, 1);  // a full pipe already wakes the host
  (void)ignored;
}

void RestoreDevices() {
  for (DeviceSlot& d : gDevices) {
    if (!d.armed) continue;
    d.armed = 0;
    tcsetattr(d.fd, TCSANOW, &d.original);
    if (d.lock[0]) unlink(d.lock);
  }
}

void EmergencyRestore() {
  int saved = errno;
  if (gArmed) {
    gArmed = 0;
    size_t done = 0;
    while (done < gLength) {
      ssize_t n = write(gFd, gBytes + done, gLength - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    tcsetattr(gFd, TCSANOW, &gOriginal);
  }
  RestoreDevices();
  errno = saved;
}

void OnEndSignal(int sig) {
  int saved = errno;
  gLastEnd = sig;
  if (sig == SIGHUP) gHangUp = 1;
  gEndSignals = gEndSignals + 1;
  if (gEndSignals >= kEndSignalsAtOnce) {
    // The program did not get out in time: put everything back here and let the signal end it.
    EmergencyRestore();
    signal(sig, SIG_DFL);
    raise(sig);  // blocked until this handler returns
  }
  Wake();
  errno = saved;
}

void OnResize(int) {
  int saved = errno;
  gResized = 1;
  Wake();
  errno = saved;
}

void OnFatal(int sig) {
  EmergencyRestore();
  // SA_RESETHAND put the default action back; SA_NODEFER lets it act now.
  raise(sig);
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // One ending handler at a time, so that the count stays right.
  for (int s : kEnding) sigaddset(&sa.sa_mask, s);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

template <typename F>
void ForEachFatal(F f) {
  for (int sig : kFatal) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

bool Ignored(int sig) {
  struct sigaction old;
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

}  // namespace

void InstallFlagHandlers() {
  if (gWake[0] < 0 && pipe2(gWake, O_NONBLOCK | O_CLOEXEC) != 0) gWake[0] = gWake[1] = -1;
  // Started with SIGHUP or SIGINT ignored (nohup, a background job), the program keeps them so.
  for (int sig : kEnding)
    if (sig == SIGTERM || !Ignored(sig)) Install(sig, OnEndSignal, 0);
  Install(SIGWINCH, OnResize, SA_RESTART);
  Install(SIGPIPE, SIG_IGN, 0);
}

int EndSignals() { return gEndSignals; }
int LastEndSignal() { return gLastEnd; }
bool HangUpSignalled() { return gHangUp != 0; }
int WakeFd() { return gWake[0]; }

void DrainWake() {
  if (gWake[0] < 0) return;
  char buf[64];
  while (read(gWake[0], buf, sizeof buf) > 0) {
  }
}

bool TakeResized() {
  if (!gResized) return false;
  gResized = 0;
  return true;
}

void ArmEmergencyRestore(int fd, const termios& original, const std::string& bytes) {
  gArmed = 0;
  gFd = fd;
  gOriginal = original;
  gLength = bytes.size() < sizeof gBytes ? bytes.size() : sizeof gBytes;
  std::memcpy(gBytes, bytes.data(), gLength);
  ForEachFatal([](int sig) { Install(sig, OnFatal, SA_RESETHAND | SA_NODEFER); });
  if (!gAtExitRegistered) {
    gAtExitRegistered = true;
    std::atexit(EmergencyRestore);
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gArmed = 1;
}

void DisarmEmergencyRestore() {
  gArmed = 0;
  ForEachFatal([](int sig) { Install(sig, SIG_DFL, 0); });
}

int ArmDevice(int fd, const termios& original, const std::string& lockPath) {
  for (int i = 0; i < int(std::size(gDevices)); ++i) {
    DeviceSlot& d = gDevices[i];
    if (d.armed) continue;
    d.fd = fd;
    d.original = original;
    d.lock[0] = 0;
    if (lockPath.size() < sizeof d.lock) std::memcpy(d.lock, lockPath.c_str(), lockPath.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // filled before a handler may read it
    d.armed = 1;
    return i;
  }
  return -1;
}

void DisarmDevice(int slot) {
  if (slot >= 0 && slot < int(std::size(gDevices))) gDevices[slot].armed = 0;
}

}  // namespace kit::term
