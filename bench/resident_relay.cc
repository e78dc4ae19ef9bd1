// What the resident wrapper costs: 20 MB of a program's output into an 80x25 pty, with
// and without the wrapper in between, and the round trip of a key (typed in, echoed
// back) through the wrapper and without it. Prints figures; never fails.
//
//   bench_resident_relay            runs the measurements
//   bench_resident_relay --wrap ... (used by the above) the wrapper around a command
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/resident/wrapper.hh"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kStreamBytes = size_t(20) << 20;

class NoPopUp : public kit::resident::PopUp {
 public:
  void Run(kit::Kit&) override {}
};

int Wrap(int argc, char** argv) {
  std::string error;
  auto w = kit::resident::Wrapper::Install(&error);
  if (!w) {
    std::fprintf(stderr, "wrapper: %s\n", error.c_str());
    return 1;
  }
  NoPopUp none;
  return w->Run(none, std::vector<std::string>(argv, argv + argc), &error);
}

struct Child {
  pid_t pid = -1;
  int master = -1;
};

Child Start(const std::vector<std::string>& argv) {
  winsize ws{25, 80, 0, 0};
  Child c;
  c.pid = forkpty(&c.master, nullptr, nullptr, &ws);
  if (c.pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return c;
}

void End(Child& c) {
  close(c.master);
  kill(c.pid, SIGHUP);
  int st;
  waitpid(c.pid, &st, 0);
}

// Reads until the child's side closes; answers the wrapper's cursor query. Returns bytes read.
size_t ReadAll(Child& c) {
  static char buf[1 << 16];
  size_t total = 0;
  bool answered = false;
  for (;;) {
    ssize_t n = read(c.master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (!answered && memmem(buf, size_t(n), "\x1b[6n", 4)) {
      answered = write(c.master, "\x1b[1;1R", 6) == 6;
    }
    total += size_t(n);
  }
  return total;
}

double StreamSeconds(const std::vector<std::string>& argv, size_t* bytes) {
  auto start = Clock::now();
  Child c = Start(argv);
  *bytes = ReadAll(c);
  double s = std::chrono::duration<double>(Clock::now() - start).count();
  End(c);
  return s;
}

// Waits until want bytes of echo came back; answers the wrapper's cursor query.
bool ReadEcho(Child& c, size_t want) {
  char buf[4096];
  size_t got = 0;
  while (got < want) {
    pollfd p{c.master, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return false;
    ssize_t n = read(c.master, buf, sizeof buf);
    if (n <= 0) return false;
    if (memmem(buf, size_t(n), "\x1b[6n", 4)) {
      if (write(c.master, "\x1b[1;1R", 6) != 6) return false;
      continue;
    }
    got += size_t(n);
  }
  return true;
}

void RoundTrips(const char* label, const std::vector<std::string>& argv) {
  Child c = Start(argv);
  // The shell's first prompt, then a few keys to let everything settle.
  ReadEcho(c, 2);
  std::vector<double> us;
  for (int i = 0; i < 2000; ++i) {
    char key = char('a' + i % 26);
    bool line = i % 60 == 59;
    auto t0 = Clock::now();
    if (write(c.master, line ? "\r" : &key, 1) != 1 || !ReadEcho(c, line ? 4 : 1)) break;
    if (!line) us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  End(c);
  if (us.empty()) {
    std::printf("%-28s no echo\n", label);
    return;
  }
  std::sort(us.begin(), us.end());
  std::printf("%-28s median %7.1f us   p99 %7.1f us   (%zu keys)\n", label, us[us.size() / 2],
              us[std::min(us.size() - 1, us.size() * 99 / 100)], us.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--wrap") == 0) return Wrap(argc - 2, argv + 2);
  char dir[] = "/tmp/kestri-bench-XXXXXX";
  if (!mkdtemp(dir)) return 0;
  setenv("XDG_RUNTIME_DIR", dir, 1);
  setenv("PS1", "$ ", 1);
  unsetenv("ENV");
  std::string file = std::string(dir) + "/stream.txt";
  {
    std::string line(78, 'x');
    line += "\r\n";
    FILE* f = std::fopen(file.c_str(), "w");
    for (size_t n = 0; n < kStreamBytes; n += line.size()) std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
  std::string self = argv[0];
  std::printf("20 MB of 80-column lines into an 80x25 pty (best of 3):\n");
  double direct = 1e9, wrapped = 1e9;
  size_t bytes = 0;
  for (int i = 0; i < 3; ++i) {
    direct = std::min(direct, StreamSeconds({"cat", file}, &bytes));
    wrapped = std::min(wrapped, StreamSeconds({self, "--wrap", "cat", file}, &bytes));
  }
  double mb = double(kStreamBytes) / (1 << 20);
  std::printf("  direct   %6.3f s  %7.1f MB/s\n", direct, mb / direct);
  std::printf("  wrapped  %6.3f s  %7.1f MB/s\n", wrapped, mb / wrapped);
  std::printf("  wrapper cost: %.1f%% of the throughput\n", 100.0 * (1.0 - direct / wrapped));
  std::printf("Key round trip (typed in, echoed back by a shell's terminal):\n");
  RoundTrips("  direct", {"/bin/sh"});
  RoundTrips("  through the wrapper", {self, "--wrap", "/bin/sh"});
  std::system((std::string("rm -rf ") + dir).c_str());
  return 0;
}
