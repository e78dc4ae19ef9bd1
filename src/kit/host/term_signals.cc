#include "kit/host/term_signals.hh"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kit::term {

namespace {

volatile sig_atomic_t gExit = 0;
volatile sig_atomic_t gResized = 0;

// Emergency restore data, fixed-size so the handler touches nothing but these.
volatile sig_atomic_t gArmed = 0;
int gFd = -1;
termios gOriginal;
char gBytes[512];
size_t gLength = 0;
bool gAtExitRegistered = false;

constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

void OnExitSignal(int) { gExit = 1; }
void OnResize(int) { gResized = 1; }

void EmergencyRestore() {
  if (!gArmed) return;
  gArmed = 0;
  size_t done = 0;
  while (done < gLength) {
    ssize_t n = write(gFd, gBytes + done, gLength - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  tcsetattr(gFd, TCSANOW, &gOriginal);
}

void OnFatal(int sig) {
  int saved = errno;
  EmergencyRestore();
  errno = saved;
  // SA_RESETHAND put the default action back; SA_NODEFER lets it act now.
  raise(sig);
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void InstallFlagHandlers() {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) Install(sig, OnExitSignal, 0);
  Install(SIGWINCH, OnResize, SA_RESTART);
  Install(SIGPIPE, SIG_IGN, 0);
}

bool ExitRequested() { return gExit != 0; }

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
  for (int sig : kFatal) Install(sig, OnFatal, SA_RESETHAND | SA_NODEFER);
  if (!gAtExitRegistered) {
    gAtExitRegistered = true;
    std::atexit(EmergencyRestore);
  }
  gArmed = 1;
}

void DisarmEmergencyRestore() {
  gArmed = 0;
  for (int sig : kFatal) Install(sig, SIG_DFL, 0);
}

}  // namespace kit::term
