// CPU share and memory of quorel sitting in its main menu on an 80x25 pty.
//
// Starts the built program in a scratch directory holding copies of the built data
// files, lets the title screen pass (8 s, and until the main menu shows), then measures for 20 s: CPU time
// (utime + stime from /proc/PID/stat, and the exact run time from
// /proc/PID/schedstat) as a share of one core, resident memory
// (VmRSS), and how many bytes the program wrote to the terminal meanwhile. Finally
// quits with Esc and Y. Prints figures; never fails on a slow machine.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Reads the program's output for ms milliseconds (it must never block on a full pty),
// or until everything read so far (kept in seen) holds untilText.
size_t Drain(int master, int ms, bool* closed, std::string* seen = nullptr, const char* untilText = nullptr) {
  size_t total = 0;
  int64_t end = NowMs() + ms;
  while (!*closed) {
    if (untilText && seen->find(untilText) != std::string::npos) break;
    int64_t left = end - NowMs();
    if (left <= 0) break;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, int(left)) <= 0) continue;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) *closed = true;
    else total += size_t(n);
    if (seen && n > 0) seen->append(buf, size_t(n));
  }
  return total;
}

// utime + stime in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return utime + stime;
}

// Time on a CPU in ns, exact where the tick-sampled utime + stime are coarse.
long long RunNs(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  f >> ns;
  return ns;
}

std::string VmRss(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return line.substr(6).erase(0, line.substr(6).find_first_not_of(" \t"));
  return "?";
}

}  // namespace

int main() {
  const std::string program = std::string(QUOREL_BUILD_DIR) + "/quorel";
  const std::string share = QUOREL_BUILD_SHARE;
  char tmpl[] = "/tmp/quorel-bench-XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = tmpl;
  std::error_code ec;
  for (const char* name : {"QUOREL.INF", "QUOREL.HLP"}) fs::copy_file(share + "/" + name, dir + "/" + name, ec);

  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    setenv("QUOREL_HOME", share.c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  bool closed = false;
  std::string startOutput;
  size_t startBytes = Drain(master, 8000, &closed, &startOutput);
  startBytes += Drain(master, 15000, &closed, &startOutput, "MAIN MENU");  // the title screen may take longer
  long ticksPerSecond = sysconf(_SC_CLK_TCK);
  long cpu0 = CpuTicks(pid);
  long long run0 = RunNs(pid);
  int64_t t0 = NowMs();
  size_t idleBytes = Drain(master, 20000, &closed);
  long cpu1 = CpuTicks(pid);
  long long run1 = RunNs(pid);
  int64_t t1 = NowMs();
  std::string rss = VmRss(pid);

  double cpuSeconds = double(cpu1 - cpu0) / double(ticksPerSecond);
  double wallSeconds = double(t1 - t0) / 1000.0;
  std::printf("quorel idle in the main menu (80x25 pty, xterm-256color)\n");
  std::printf("  start-up output:   %zu bytes\n", startBytes);
  std::printf("  CPU (utime+stime): %.3f s in %.1f s = %.2f%% of one core\n", cpuSeconds, wallSeconds,
              100.0 * cpuSeconds / wallSeconds);
  if (run0 >= 0 && run1 >= 0)
    std::printf("  on-CPU (schedstat): %.3f s = %.2f%% of one core\n", double(run1 - run0) / 1e9,
                100.0 * double(run1 - run0) / 1e9 / wallSeconds);
  std::printf("  resident memory:   %s\n", rss.c_str());
  std::printf("  terminal output:   %zu bytes while idle (%.0f bytes/s)\n", idleBytes, double(idleBytes) / wallSeconds);

  write(master, "\x1b", 1);
  Drain(master, 500, &closed);
  write(master, "Y", 1);
  int status = 0;
  int64_t end = NowMs() + 5000;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && NowMs() < end) {
    if (closed) {  // the terminal is closed: the program is on its way out
      done = waitpid(pid, &status, 0);
      break;
    }
    Drain(master, 50, &closed);
  }
  if (done == pid) {
    std::printf("  quit with Esc, Y:  exit status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  } else {
    std::printf("  quit with Esc, Y:  still running after 5 s; killed\n");
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);
  fs::remove_all(dir, ec);
  return 0;
}
