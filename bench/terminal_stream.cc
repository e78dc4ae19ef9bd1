// Terminal mode under a fast stream: the real quorel runs on a pty of its own at
// 80x25 (the "user's terminal", read back with libvterm); COM1 is a second pty whose
// master end this program writes several megabytes of ANSI into (text, cursor moves,
// colours, erases). The stream ends with a known full-screen frame; the time runs
// until that frame is on the user's terminal. Prints MB/s and quorel's CPU s/MB, and
// whether the final screen is right.
//
//   bench_terminal_stream [megabytes] [--log]      (default 8 MB)
//
// With --log the capture log is open during the stream and must hold it byte for
// byte afterwards (so no byte was lost on the way).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 25, kCols = 80;

// ---- the stream

std::string Csi(const std::string& s) { return "\x1b[" + s; }

std::string Generate(size_t bytes, std::mt19937& rng) {
  static const char* const kWords[] = {"modem", "carrier", "Quorel", "bulletin", "board", "download",
                                       "the",   "of",      "files",  "message",  "area",  "xmodem"};
  std::string s;
  s.reserve(bytes + 4096);
  while (s.size() < bytes) {
    unsigned k = rng() % 100;
    if (k < 55) {  // a line of text
      size_t len = 10 + rng() % 65, start = s.size();
      while (s.size() - start < len) {
        s += kWords[rng() % 12];
        s += ' ';
      }
      s += "\r\n";
    } else if (k < 70) {
      s += Csi(std::to_string(1 + rng() % 24) + ";" + std::to_string(1 + rng() % 80) + "H");
    } else if (k < 82) {
      s += Csi("1;3" + std::to_string(rng() % 8) + ";4" + std::to_string(rng() % 8) + "m");
    } else if (k < 86) {
      s += Csi("0m");
    } else if (k < 92) {
      s += Csi("K");
    } else if (k < 95) {
      s += Csi(std::to_string(1 + rng() % 5) + "ABCD"[rng() % 4]);
    } else if (k < 98) {
      s += Csi("J");
    } else {
      s += Csi("2J");
    }
  }
  return s;
}

// The closing frame: every row of the area written in a shuffled order, 79 columns each
// (the 80th would wrap and scroll on the last row).
std::string FrameRow(int row) {
  std::string t = "FRAME row " + std::to_string(row) + " ";
  while (t.size() < 79) t += char('A' + (row + int(t.size())) % 26);
  return t;
}

std::string Frame(std::mt19937& rng) {
  std::string s = Csi("0m") + Csi("2J");
  std::vector<int> rows;
  for (int r = 1; r <= 24; ++r) rows.push_back(r);
  std::shuffle(rows.begin(), rows.end(), rng);
  for (int r : rows) s += Csi(std::to_string(r) + ";1H") + Csi("3" + std::to_string(r % 8) + "m") + FrameRow(r);
  return s + Csi("0m") + Csi("12;40H");
}

// ---- the user's terminal

struct Screen {
  VTerm* vt;
  VTermScreen* vs;
  Screen() : vt(vterm_new(kRows, kCols)) {
    vterm_set_utf8(vt, 1);
    vs = vterm_obtain_screen(vt);
    vterm_screen_reset(vs, 1);
  }
  ~Screen() { vterm_free(vt); }
  void Feed(const char* p, size_t n) { vterm_input_write(vt, p, n); }
  std::string Row(int row) const {  // 1-based
    std::string t;
    for (int c = 0; c < kCols; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(vs, VTermPos{row - 1, c}, &cell);
      uint32_t ch = cell.chars[0];
      t += ch == 0 ? ' ' : (ch < 128 ? char(ch) : '?');
    }
    return t;
  }
  bool Has(const std::string& text) const {
    for (int r = 1; r <= kRows; ++r)
      if (Row(r).find(text) != std::string::npos) return true;
    return false;
  }
};

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t p = all.rfind(')');
  if (p == std::string::npos) return 0;
  std::vector<std::string> f;
  std::string cur;
  for (char c : all.substr(p + 2)) {
    if (c == ' ') {
      f.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // Fields from "state": utime and stime are the 12th and 13th.
  if (f.size() < 13) return 0;
  return double(std::stoll(f[11]) + std::stoll(f[12])) / double(sysconf(_SC_CLK_TCK));
}

// The set-up file: the defaults, but ANSI, 19200 bit/s, no added line feeds, no screen saver.
std::vector<uint8_t> SetupRecord() {
  std::vector<uint8_t> r(215, 0);
  auto w16 = [&](size_t off, int v) {
    r[off] = uint8_t(v & 0xFF);
    r[off + 1] = uint8_t((v >> 8) & 0xFF);
  };
  auto str = [&](size_t off, const std::string& s) {
    r[off] = uint8_t(s.size());
    std::memcpy(&r[off + 1], s.data(), s.size());
  };
  w16(1, 1);    // COM1
  w16(3, 8);    // 19200
  w16(5, 3);    // 8 data bits
  w16(13, 1);   // ANSI
  w16(15, 0);   // no local echo
  w16(17, 0);   // no line feed after CR
  w16(19, 1);   // LPT1
  str(21, "MODEM.LOG");
  str(157, "PLIMTO");
  r[174] = 1;   // serial communication enabled
  r[175] = r[176] = 1;
  w16(177, 1);
  w16(179, 12);
  w16(184, 2);
  w16(186, 30);
  w16(188, 2);
  w16(190, 6);
  w16(192, 14);
  w16(198, 2);
  w16(207, 0x3F8);
  w16(209, 0x2F8);
  w16(211, 0x3E8);
  w16(213, 0x2E8);
  return r;
}

struct Run {
  int line = -1;   // master of COM1
  int user = -1;   // master of quorel's terminal
  pid_t pid = -1;
  Screen screen;
  std::string lineIn;  // what quorel sent on COM1
  size_t drawn = 0;    // bytes quorel wrote to its terminal

  // Moves bytes for up to ms: the user's terminal into the screen, COM1 drained, and `out`
  // (from *pos on) written to COM1. Returns false when quorel's terminal went away.
  bool Pump(int ms, const std::string* out = nullptr, size_t* pos = nullptr) {
    pollfd fds[2] = {{user, POLLIN, 0}, {line, short(POLLIN | (out && *pos < out->size() ? POLLOUT : 0)), 0}};
    if (poll(fds, 2, ms) < 0) return true;
    char buf[65536];
    if (fds[0].revents & POLLIN) {
      ssize_t n = read(user, buf, sizeof buf);
      if (n > 0) {
        screen.Feed(buf, size_t(n));
        drawn += size_t(n);
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      return false;
    }
    if (fds[1].revents & POLLIN) {
      ssize_t n = read(line, buf, sizeof buf);
      if (n > 0) lineIn.append(buf, size_t(n));
    }
    if ((fds[1].revents & POLLOUT) && out) {
      ssize_t n = write(line, out->data() + *pos, std::min<size_t>(out->size() - *pos, 65536));
      if (n > 0) *pos += size_t(n);
    }
    return true;
  }
  bool WaitFor(const std::string& text, int seconds) {
    auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
      if (screen.Has(text)) return true;
      if (!Pump(50)) return false;
    }
    return false;
  }
  void Key(const std::string& k) {
    if (write(user, k.data(), k.size()) < 0) std::perror("write");
  }
};

}  // namespace

int main(int argc, char** argv) {
  double megabytes = 8.0;
  bool withLog = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--log") withLog = true;
    else if (std::atof(argv[i]) > 0) megabytes = std::atof(argv[i]);
  }
  std::mt19937 rng(20240601);
  const std::string body = Generate(size_t(megabytes * 1e6), rng);
  const std::string stream = body + Frame(rng);

  namespace fs = std::filesystem;
  std::string dirTemplate = (fs::temp_directory_path() / "quorel-bench-XXXXXX").string();
  if (!mkdtemp(dirTemplate.data())) return 1;
  const fs::path dir = dirTemplate;
  {
    std::vector<uint8_t> rec = SetupRecord();
    std::ofstream(dir / "QUOREL.DAT", std::ios::binary).write(reinterpret_cast<const char*>(rec.data()), rec.size());
  }

  Run run;
  run.line = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (run.line < 0 || grantpt(run.line) != 0 || unlockpt(run.line) != 0) {
    std::perror("pty");
    return 1;
  }
  const std::string linePath = ptsname(run.line);
  fcntl(run.line, F_SETFL, fcntl(run.line, F_GETFL) | O_NONBLOCK);

  winsize ws{kRows, kCols, 0, 0};
  run.pid = forkpty(&run.user, nullptr, nullptr, &ws);
  if (run.pid < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (run.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("QUOREL_COM1", linePath.c_str(), 1);
    setenv("QUOREL_HOME", QUOREL_BUILD_SHARE, 1);
    const std::string exe = std::string(QUOREL_BUILD_DIR) + "/quorel";
    // A profiler may be put in front: QUOREL_BENCH_WRAPPER="perf record -o /tmp/q.data".
    if (const char* wrap = getenv("QUOREL_BENCH_WRAPPER"))
      execl("/bin/sh", "sh", "-c", (std::string(wrap) + " " + exe).c_str(), static_cast<char*>(nullptr));
    execl(exe.c_str(), "quorel", static_cast<char*>(nullptr));
    _exit(127);
  }
  fcntl(run.user, F_SETFL, fcntl(run.user, F_GETFL) | O_NONBLOCK);

  auto fail = [&](const char* what) {
    std::fprintf(stderr, "terminal_stream: %s\n", what);
    for (int r = 1; r <= kRows; ++r) std::fprintf(stderr, "|%s|\n", run.screen.Row(r).c_str());
    kill(run.pid, SIGTERM);
    waitpid(run.pid, nullptr, 0);
    fs::remove_all(dir);
    return 1;
  };

  // Past the title screen to the main menu, then into terminal mode.
  run.Pump(1500);
  run.Key(" ");
  if (!run.WaitFor("PHONEBOOK :", 20)) return fail("the main menu did not come up");
  run.Key("t");
  if (!run.WaitFor("TERM=ANSI", 20)) return fail("terminal mode did not start");
  if (withLog) {
    run.Key("\x1bo");  // Alt-O, the offered name, Enter
    if (!run.WaitFor("Enter Log Filename", 10)) return fail("no log dialog");
    run.Key("\r");
    if (!run.WaitFor("Log File Now Open !", 10)) return fail("the log did not open");
    while (run.screen.Has("Log File Now Open !")) run.Pump(50);
  }

  const std::vector<std::string> want = [] {
    std::vector<std::string> rows;
    for (int r = 1; r <= 24; ++r) {
      std::string t = FrameRow(r);
      rows.push_back(t + std::string(size_t(kCols) - t.size(), ' '));
    }
    return rows;
  }();
  auto frameShown = [&] {
    for (int r = 1; r <= 24; ++r)
      if (run.screen.Row(r) != want[size_t(r - 1)]) return false;
    return true;
  };

  double cpu0 = CpuSeconds(run.pid);
  size_t drawn0 = run.drawn;
  auto t0 = Clock::now();
  size_t pos = 0;
  auto lastOutput = Clock::now();
  bool shown = false;
  while (true) {
    size_t before = pos;
    if (!run.Pump(pos < stream.size() ? 100 : 20, &stream, &pos)) return fail("quorel's terminal went away");
    if (pos != before) lastOutput = Clock::now();
    if (pos == stream.size() && frameShown()) {
      shown = true;
      break;
    }
    if (pos == stream.size() && Clock::now() - lastOutput > std::chrono::seconds(10)) break;
    if (Clock::now() - t0 > std::chrono::seconds(600)) break;
  }
  auto t1 = Clock::now();
  double cpu1 = CpuSeconds(run.pid);
  double seconds = std::chrono::duration<double>(t1 - t0).count();
  double mb = double(stream.size()) / 1e6;

  std::printf("stream: %.2f MB of ANSI through COM1 (a pty) into quorel at %dx%d\n", mb, kCols, kRows);
  if (shown) {
    std::printf("throughput: %.1f MB/s (%.2f s)\n", mb / seconds, seconds);
    std::printf("quorel CPU: %.3f s/MB (%.2f s)\n", (cpu1 - cpu0) / mb, cpu1 - cpu0);
    std::printf("drawn on the terminal meanwhile: %.2f MB\n", double(run.drawn - drawn0) / 1e6);
    std::printf("final screen: right\n");
  } else {
    std::printf("final screen: WRONG (the closing frame never showed)\n");
    for (int r = 1; r <= kRows; ++r) std::printf("|%s|\n", run.screen.Row(r).c_str());
  }

  if (withLog) {
    run.Key("\x1b" "c");  // Alt-C closes the log
    if (!run.WaitFor("Log File CLOSED !", 10)) return fail("the log did not close");
    std::ifstream in(dir / "MODEM.LOG", std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool same = log == stream;
    std::printf("capture log: %s (%zu of %zu bytes)\n", same ? "holds the whole stream" : "DIFFERS", log.size(),
                stream.size());
    if (!same) shown = false;
  }
  run.Key("\x1bx");  // Alt-X back to the menu, then end the program
  run.Pump(200);
  kill(run.pid, SIGTERM);
  for (int i = 0; i < 50 && waitpid(run.pid, nullptr, WNOHANG) == 0; ++i) run.Pump(100);
  fs::remove_all(dir);
  return shown ? 0 : 2;
}
