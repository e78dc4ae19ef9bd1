// quorel-modem: the virtual modem on a pseudo-terminal, for programs that want a serial
// device. "--link PATH" puts a symlink to the terminal end at PATH, says so in one line on
// standard output (scripts wait for it), then serves until SIGTERM (or SIGINT, SIGHUP)
// and removes the link again. One poll() loop.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "modem/modem_virtual.hh"
#include "kit/log/log.hh"
#include "kit/serial/ring_io.hh"
#include "kit/serial/serial_ring.hh"
#include "kit/serial/serial_termios.hh"

namespace {

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The speed the program set on its end; one the modem does not know counts as 2400.
int SpeedOf(const termios& t) {
  int baud = kit::FromTermios(t).baudRate;
  return baud ? baud : 2400;
}

constexpr const char* kHelp =
    "Usage: quorel-modem --link PATH\n"
    "The built-in Hayes modem of quorel on a pseudo-terminal of its own, for programs that\n"
    "want a serial device: PATH becomes a symbolic link to the terminal end. Once it is\n"
    "there, one line \"quorel-modem: ready on PATH -> /dev/pts/N\" goes to standard output.\n"
    "The modem serves until SIGTERM, SIGINT or SIGHUP, then removes the link.\n"
    "\n"
    "  --link PATH  where to put the link\n"
    "  --help       show this text\n"
    "  --version    show the version\n"
    "\n"
    "Environment:\n"
    "  QUOREL_MODEM_DIRECTORY  numbers the modem dials, lines \"5550123 = host:port\"\n"
    "  QUOREL_MODEM_LISTEN     where the modem answers incoming calls\n"
    "  QUOREL_LOG=FILE         append one line per event worth seeing through\n";

int Fail(const std::string& what) {
  std::fprintf(stderr, "quorel-modem: %s: %s\n", what.c_str(), std::strerror(errno));
  return 1;
}

// Reads what the terminal wrote; false when the pty failed.
bool ReadTerminal(int master, kit::ByteRing& in) { return kit::ReadIntoRing(master, in, kit::FdKind::kFile) == 0; }

bool WriteTerminal(int master, kit::ByteRing& out) { return kit::WriteFromRing(master, out, kit::FdKind::kFile) == 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kHelp, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("quorel-modem %s\n", QUOREL_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc != 3 || std::strcmp(argv[1], "--link") != 0) {
    std::fprintf(stderr, "usage: quorel-modem --link PATH (--help tells more)\n");
    return 2;
  }
  std::string link = argv[2];

  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return Fail("pty");
  std::string slaveName = ptsname(master);
  // Holding the terminal end open keeps the pty alive between the programs that use it.
  int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return Fail(slaveName);
  termios t;
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);

  struct stat st;
  if (lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      std::fprintf(stderr, "quorel-modem: %s exists and is not a symlink\n", link.c_str());
      return 1;
    }
    unlink(link.c_str());
  }
  if (symlink(slaveName.c_str(), link.c_str()) != 0) return Fail(link);

  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGHUP);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  int sigfd = signalfd(-1, &stop, SFD_CLOEXEC);
  signal(SIGPIPE, SIG_IGN);

  modem::VirtualModem modem;
  if (!modem.ListenError().empty()) std::fprintf(stderr, "quorel-modem: %s\n", modem.ListenError().c_str());
  // Signals are caught from here on, so a script may stop the modem as soon as it reads this.
  std::printf("quorel-modem: ready on %s -> %s\n", link.c_str(), slaveName.c_str());
  std::fflush(stdout);
  kit::LogEvent("quorel-modem: ready on %s -> %s", link.c_str(), slaveName.c_str());
  kit::ByteRing fromTerminal(4096), toTerminal(4096);
  int status = 0;
  for (;;) {
    if (!ReadTerminal(master, fromTerminal) || !WriteTerminal(master, toTerminal)) {
      status = Fail("pty");
      break;
    }
    // The speed the program set on its end decides the CONNECT code.
    termios cur;
    if (tcgetattr(master, &cur) == 0) modem.SetTerminalSpeed(SpeedOf(cur));
    int64_t now = NowMs();
    modem.Run(now, fromTerminal, toTerminal);
    if (!WriteTerminal(master, toTerminal)) {
      status = Fail("pty");
      break;
    }

    pollfd fds[3] = {{master, short((fromTerminal.Space() ? POLLIN : 0) | (toTerminal.Empty() ? 0 : POLLOUT)), 0},
                     {modem.PollFd(), POLLIN, 0},
                     {sigfd, POLLIN, 0}};
    int64_t wake = modem.NextWake(now);
    int timeout = wake < 0 ? -1 : int(wake > now ? wake - now : 0);
    if (poll(fds, 3, timeout) < 0 && errno != EINTR) {
      status = Fail("poll");
      break;
    }
    if (fds[2].revents) break;
  }
  char target[4096];
  ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n > 0 && std::string(target, size_t(n)) == slaveName) unlink(link.c_str());
  close(slave);
  close(master);
  return status;
}
