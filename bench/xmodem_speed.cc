// XMODEM throughput: 4 MiB between two copies of the program's sender and receiver (each in
// its own thread on the real clock), over a pty and over a socketpair, in both directions
// (each end sends once), against lrzsz's sx to rx over the same kinds of link. Prints
// MB/s, the ratio to the lrzsz pair and CPU seconds per MB.
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "../tests/support/fd_line.hh"
#include "../tests/support/real_time_kit.hh"
#include "app/app.hh"
#include "support/env_var.hh"
#include "xfer/xmodem.hh"
#include "xfer/xmodem_receive.hh"
#include "xfer/xmodem_send.hh"

namespace {

constexpr size_t kBytes = 4 << 20;

double CpuSeconds() {
  rusage self{}, kids{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &kids);
  auto s = [](const rusage& r) {
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
  };
  return s(self) + s(kids);
}

struct Link {
  int a = -1, b = -1;
  kit::FdKind kind = kit::FdKind::kSocket;
};

std::string ptsname_of(int fd) {
  char name[64] = "";
  ttyname_r(fd, name, sizeof name);
  return name;
}

Link MakeLink(bool pty) {
  Link l;
  if (pty) {
    openpty(&l.a, &l.b, nullptr, nullptr, nullptr);
    termios t;
    tcgetattr(l.b, &t);
    cfmakeraw(&t);
    tcsetattr(l.b, TCSANOW, &t);
    l.kind = kit::FdKind::kFile;
  } else {
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    l.a = sv[0];
    l.b = sv[1];
  }
  return l;
}

// One end of the link: a pty's slave side opened by the kit as the program opens a tty (by its
// path), any other descriptor as a plain line.
struct End {
  explicit End(int fd, kit::FdKind kind, bool ptySlave) : app(kit) {
    testing_support::FdLineNext() = fd;
    testing_support::FdLineKind() = kind;
    kit::SetModemLineOpener(testing_support::OpenFdLine);
    testing_support::EnvVar com1("QUOREL_COM1", ptySlave ? ptsname_of(fd) : std::string("modem"));
    app.setup.portNumber = 1;
    kit.serial().OpenPort(1, 16384, 16384, 0, 0);
    kit::LineParameters lp;
    lp.baudRate = 19200;
    kit.serial().SetLineParameters(1, lp);
    quorel::XmodemInit(app, 1, app.xfer.transferParams);
    quorel::XmodemSelectCrc(app, 1, app.xfer.transferParams);
  }
  testing_support::RealTimeKit kit;
  quorel::App app;
};

// Seconds for one 4 MiB transfer between two program ends; 0 on failure.
double OwnPair(bool pty, bool reverse) {
  Link l = MakeLink(pty);
  // On a pty, b is the slave: "a->b" sends from the master side, "b->a" from the slave side.
  End a(reverse ? l.b : l.a, l.kind, pty && reverse), b(reverse ? l.a : l.b, l.kind, pty && !reverse);
  int sent = -1, got = -1;
  // The sender listens first: a start request that came before it would be thrown away with
  // its input, and the next comes 10 s later.
  std::thread tx([&] {
    uint16_t n;
    sent = quorel::XmodemSend(a.app, "bench.in", a.app.xfer.transferParams, n);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto t0 = std::chrono::steady_clock::now();
  uint16_t n;
  got = quorel::XmodemReceive(b.app, "bench.out", b.app.xfer.transferParams, n);
  tx.join();
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  close(l.a);
  close(l.b);
  return sent == 0 && got == 0 ? s : 0;
}

// Seconds for sx to rx over the link (each on one side); 0 when they did not finish in 60 s.
double LrzszPair(bool pty) {
  Link l = MakeLink(pty);
  auto spawn = [](int fd, std::vector<const char*> argv) {
    pid_t pid = fork();
    if (pid == 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      dup2(fd, 0);
      dup2(fd, 1);
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      argv.push_back(nullptr);
      execvp(argv[0], const_cast<char**>(argv.data()));
      _exit(127);
    }
    return pid;
  };
  auto t0 = std::chrono::steady_clock::now();
  pid_t r = spawn(l.b, {"rx", "-q", "-b", "-c", "-y", "lrzsz.out"});
  pid_t s = spawn(l.a, {"sx", "-q", "-b", "bench.in"});
  bool done = false;
  for (int i = 0; i < 600 && !done; ++i) {
    int st;
    done = waitpid(r, &st, WNOHANG) == r;
    if (!done) usleep(100000);
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  kill(s, SIGTERM);
  kill(r, SIGTERM);
  waitpid(s, nullptr, 0);
  waitpid(r, nullptr, 0);
  close(l.a);
  close(l.b);
  return done ? secs : 0;
}

}  // namespace

// --own: only the program's pairs (no lrzsz), for profiling.
int main(int argc, char** argv) {
  const bool ownOnly = argc > 1 && std::string(argv[1]) == "--own";
  signal(SIGPIPE, SIG_IGN);
  char tmpl[] = "/tmp/xmodem-bench-XXXXXX";
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 1;
  testing_support::EnvVar locks("QUOREL_LOCK_DIR", tmpl);
  std::string data(kBytes, '\0');
  std::mt19937 gen(1);
  for (char& c : data) c = char(gen());
  std::ofstream("bench.in", std::ios::binary) << data;
  const double mb = double(kBytes) / 1e6;
  for (bool pty : {true, false}) {
    const char* link = pty ? "pty" : "socketpair";
    double c0 = CpuSeconds();
    double lr = ownOnly ? 0 : LrzszPair(pty);
    double lrCpu = CpuSeconds() - c0;
    if (lr > 0) std::printf("%-10s sx -> rx           %7.2f MB/s  %.3f CPU s/MB\n", link, mb / lr, lrCpu / mb);
    else if (!ownOnly) std::printf("%-10s sx -> rx           stalled (no end within 60 s)\n", link);
    for (bool reverse : {false, true}) {
      c0 = CpuSeconds();
      double own = OwnPair(pty, reverse);
      double cpu = CpuSeconds() - c0;
      if (own <= 0) {
        std::printf("%-10s quorel -> quorel %s  FAILED\n", link, reverse ? "(b->a)" : "(a->b)");
        continue;
      }
      std::printf("%-10s quorel -> quorel %s %7.2f MB/s  %.3f CPU s/MB (both ends)", link, reverse ? "(b->a)" : "(a->b)",
                  mb / own, cpu / mb);
      if (lr > 0) std::printf("  ratio to sx->rx %.2f", lr / own);
      std::printf("\n");
    }
  }
  unlink("bench.in");
  unlink("bench.out");
  unlink("lrzsz.out");
  rmdir(tmpl);
  return 0;
}
