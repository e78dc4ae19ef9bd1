/*
 * Runs the wrapped program on a pty and relays bytes between it and the user's terminal from a
 * single poll loop in Session, feeding every output byte to a ScreenMirror as well. Install checks
 * the control directory and opens the socket. Session::Run starts the child, puts the terminal in
 * raw mode, learns the cursor position, loops, then puts the original settings back. Keys pass
 * through HotKeyFilter; a hot key flushes pending input and runs the pop-up, during which output
 * is kept in replay and afterwards replayed or repainted from the mirror. SIGCHLD reaches the loop
 * through a self-pipe.
 */
#include "kit/resident/wrapper.hh"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "kit/host/term_signals.hh"
#include "kit/input/key_decoder.hh"
#include "kit/log/log.hh"
#include "kit/resident/control.hh"
#include "kit/resident/control_dir.hh"
#include "kit/resident/hot_key.hh"
#include "kit/resident/pty_child.hh"
#include "kit/resident/screen_mirror.hh"

namespace kit::resident {

namespace {

// How long EndChild waits after SIGHUP before it sends SIGKILL.
constexpr int kChildEndWaitMs = 3000;
// More output than this during a pop-up is not kept for the terminal: it gets a repaint.
constexpr size_t kMaxReplay = size_t(1) << 20;
constexpr const char* kLeaveBytes = "\x1b[0m\x1b[?25h";

// Self-pipe: the SIGCHLD handler writes to end 1 and the loop polls end 0; both ends are
// nonblocking, so the handler never blocks on a full pipe.
int gChildPipe[2] = {-1, -1};

// Runs as a signal handler, so errno is saved and put back for the code it interrupted; a failed
// write is ignored because a full pipe already holds a pending wakeup.
void OnChild(int) {
  int saved = errno;
  char byte = 1;
  ssize_t ignored = write(gChildPipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

void WatchChildren() {
  // The pipe is made once; later calls only reinstall the handler, and without a pipe no handler
  // is installed. SA_NOCLDSTOP keeps stopped children from waking the loop.
  if (gChildPipe[0] < 0 && pipe2(gChildPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnChild;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &sa, nullptr);
}

// Reads until the nonblocking fd has nothing left, so one poll wakeup clears every queued byte.
void Drain(int fd) {
  char buf[64];
  while (read(fd, buf, sizeof buf) > 0) {
  }
}

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The first of the three variables that is set and non-empty decides; e.g. LANG containing UTF-8
// with the others unset gives true, but a non-empty LC_ALL without it gives false even then.
bool UsesUtf8() {
  const char* vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* v : vars) {
    const char* s = std::getenv(v);
    if (s && *s) return std::strstr(s, "UTF-8") || std::strstr(s, "utf8") || std::strstr(s, "UTF8");
  }
  return false;
}

// Cuts a cursor position report (ESC [ row ; col R) out of bytes; false when there is none.
bool TakeCursorReport(std::string& bytes, int* row, int* col) {
  // Every ESC [ is tried in turn, so keys typed before the reply don't hide it. Example: a ESC [
  // 12 ; 40 R b gives row 12, col 40 and leaves ab. Numbers stop growing at 9999; any other byte
  // abandons that candidate.
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    size_t i = at + 2;
    int values[2] = {0, 0};
    int n = 0;
    while (i < bytes.size() && n < 2) {
      char ch = bytes[i];
      if (ch >= '0' && ch <= '9') {
        values[n] = std::min(values[n] * 10 + (ch - '0'), 9999);
      } else if (ch == ';' && n == 0) {
        ++n;
      } else if (ch == 'R' && n == 1) {
        *row = values[0];
        *col = values[1];
        bytes.erase(at, i + 1 - at);
        return true;
      } else {
        break;
      }
      ++i;
    }
  }
  return false;
}

}  // namespace

// All state of one Run: the child, mirror and filter, the bytes still owed to the child in
// toChild, and the flags the loop checks each turn.
struct Wrapper::Session {
  Session(Wrapper& w, PopUp& p) : wrapper(w), popUp(&p), filter(UsesUtf8(), kEscapeDelayMs) {}

  int Run(const std::vector<std::string>& argv, std::string* error);
  void Loop();
  void ReadInput();
  void ReadOutput(bool toTerminal);
  void WriteChild();
  void WriteTerminal(const char* data, size_t n);
  void CheckResize();
  void ShowPopUp();
  void ServeControl();
  std::string Answer(std::string_view request, const Peer& peer);
  void EndChild();
  void LearnCursor();

  Wrapper& wrapper;
  PopUp* popUp;  // null once freed
  HotKeyFilter filter;
  PtyChild child;
  std::unique_ptr<ScreenMirror> mirror;
  termios original{};
  winsize size{};
  std::string toChild;
  // hooked goes false on UNHOOK, which also turns the filter off; FREE later drops popUp and asks
  // for the server to close.
  bool hooked = true;
  bool poppedUp = false;
  bool masterGone = false;
  bool terminalGone = false;
  bool endRequested = false;
  bool closeServer = false;
  std::string replay;  // the output that came while the pop-up was up
  bool replayFull = false;
};

std::unique_ptr<Wrapper> Wrapper::Install(std::string* error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "needs a terminal (standard input and output)";
    return nullptr;
  }
  std::string dir = ControlDirPath(std::getenv("XDG_RUNTIME_DIR"), geteuid());
  if (!PrepareControlDir(dir, geteuid(), error)) return nullptr;
  std::unique_ptr<Wrapper> w(new Wrapper);
  w->server_ = ControlServer::Open(dir, error);
  if (!w->server_) return nullptr;
  return w;
}

Wrapper::~Wrapper() = default;

int Wrapper::Run(PopUp& popUp, const std::vector<std::string>& argv, std::string* error) {
  Session s(*this, popUp);
  return s.Run(argv, error);
}

int Wrapper::Session::Run(const std::vector<std::string>& argv, std::string* error) {
  std::vector<std::string> command = argv;
  if (command.empty()) {
    const char* shell = std::getenv("SHELL");
    command.push_back(shell && *shell ? shell : "/bin/sh");
  }
  if (tcgetattr(STDOUT_FILENO, &original) != 0 || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
    *error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return 1;
  }
  // A reported size of zero becomes 25 by 80, so the child and the mirror never start with an
  // empty screen.
  if (size.ws_row == 0 || size.ws_col == 0) size = winsize{25, 80, 0, 0};
  term::InstallFlagHandlers();
  WatchChildren();
  std::vector<std::string> env{std::string(kSocketEnv) + "=" + wrapper.server_->Path()};
  if (!child.Start(command, env, &original, size, error)) return 1;
  // Nonblocking, so reads and writes in the loop return EAGAIN instead of stalling the relay.
  fcntl(child.Master(), F_SETFL, fcntl(child.Master(), F_GETFL) | O_NONBLOCK);
  mirror = std::make_unique<ScreenMirror>(size.ws_row, size.ws_col);
  LogEvent("resident: %s started on a pty, control socket %s", command[0].c_str(), wrapper.server_->Path().c_str());

  termios raw = original;
  cfmakeraw(&raw);
  // TCSADRAIN lets output already queued go out before raw mode starts.
  tcsetattr(STDOUT_FILENO, TCSADRAIN, &raw);
  term::ArmEmergencyRestore(STDOUT_FILENO, original, kLeaveBytes);
  // Runs before Loop, so the mirror takes the cursor move ahead of any output from the child.
  LearnCursor();
  Loop();
  tcsetattr(STDOUT_FILENO, TCSADRAIN, &original);
  term::DisarmEmergencyRestore();
  mirror.reset();
  LogEvent("resident: the shell ended with status %d", child.ExitCode());
  return child.ExitCode();
}

void Wrapper::Session::Loop() {
  for (;;) {
    // Once the child is reaped, output is read until the pty reports its end, so its last bytes
    // still reach the terminal.
    if (child.Reap(false)) {
      while (!masterGone) ReadOutput(!terminalGone);  // what it wrote last
      return;
    }
    if (term::EndSignals() > 0 || terminalGone || endRequested) {
      EndChild();
      return;
    }
    // When the mirror's parser is behind, the master is not polled for input and the mirror's wake
    // fd is polled instead, so the loop sleeps until the parser catches up.
    bool throttled = mirror->Backlog() > mirror->MaxBacklog();
    pollfd fds[6];
    int n = 0;
    fds[n++] = pollfd{STDIN_FILENO, POLLIN, 0};
    short masterEvents = short((throttled || masterGone ? 0 : POLLIN) | (toChild.empty() ? 0 : POLLOUT));
    // A negative fd makes poll skip the entry while the indices stay fixed: fds[1] is always the
    // master and fds[5] the mirror.
    fds[n++] = pollfd{masterEvents ? child.Master() : -1, masterEvents, 0};
    fds[n++] = pollfd{term::WakeFd(), POLLIN, 0};
    fds[n++] = pollfd{gChildPipe[0], POLLIN, 0};
    fds[n++] = pollfd{wrapper.server_ ? wrapper.server_->Fd() : -1, POLLIN, 0};
    fds[n++] = pollfd{throttled ? mirror->WakeFd() : -1, POLLIN, 0};
    int timeout = -1;
    // The filter's deadline is the loop's only timeout; e.g. a deadline 30 ms away gives 30, a
    // past one gives 0, none gives -1 to wait forever.
    if (filter.Deadline() >= 0) timeout = int(std::max<int64_t>(0, filter.Deadline() - NowMs()));
    int r = poll(fds, nfds_t(n), timeout);
    if (r < 0 && errno != EINTR) return;
    // Timeout: the filter lets go of what it was holding into toChild.
    if (r == 0) filter.Expire(NowMs(), toChild);
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) ReadOutput(true);
    if (fds[0].revents) ReadInput();
    // Tried on every turn, not only on POLLOUT, since ReadInput or Expire may just have added
    // bytes.
    if (!toChild.empty()) WriteChild();
    if (fds[2].revents) {
      term::DrainWake();
      CheckResize();
    }
    if (fds[3].revents) Drain(gChildPipe[0]);
    if (fds[4].revents) ServeControl();
    if (fds[5].revents) mirror->DrainWake();
  }
}

void Wrapper::Session::ReadInput() {
  uint8_t buf[4096];
  ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  // An interrupted or empty nonblocking read is not an end; a zero read or any other error is.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    terminalGone = true;
    return;
  }
  size_t used = 0;
  // Feed returns how many bytes it used, which may be fewer than given, so it is called again for
  // the rest and keys after the hot key still go through.
  while (used < size_t(n)) {
    bool hot = false;
    used += filter.Feed(buf + used, size_t(n) - used, NowMs(), toChild, &hot);
    // With popUp null after FREE the hot key shows nothing.
    if (hot && popUp) {
      WriteChild();  // what came before the key goes first
      ShowPopUp();
    }
  }
}

void Wrapper::Session::ReadOutput(bool toTerminal) {
  char buf[65536];
  ssize_t n = read(child.Master(), buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
    // EAGAIN after the child has exited means no more output will come.
    if (child.Exited()) masterGone = true;  // nothing more is coming
    return;
  }
  if (n <= 0) {
    masterGone = true;  // EIO: the shell and everything it started closed the pty
    return;
  }
  // While the pop-up is up the terminal gets nothing; output is kept in replay up to kMaxReplay. A
  // read that would pass it is dropped and sets replayFull, which makes ShowPopUp repaint from the
  // mirror.
  if (toTerminal && !poppedUp) WriteTerminal(buf, size_t(n));
  if (poppedUp && replay.size() + size_t(n) <= kMaxReplay) replay.append(buf, size_t(n));
  else if (poppedUp) replayFull = true;
  // The mirror gets every byte, shown or not.
  mirror->Feed(buf, size_t(n));
}

void Wrapper::Session::WriteChild() {
  while (!toChild.empty() && !masterGone) {
    ssize_t n = write(child.Master(), toChild.data(), toChild.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;  // the shell is not reading: the rest waits for POLLOUT
    // A zero write or any other error throws the pending input away.
    if (n <= 0) {
      toChild.clear();
      return;
    }
    toChild.erase(0, size_t(n));
  }
}

void Wrapper::Session::WriteTerminal(const char* data, size_t n) {
  while (n > 0 && !terminalGone) {
    ssize_t w = write(STDOUT_FILENO, data, n);
    if (w < 0 && errno == EINTR) continue;
    // A failed or zero write marks the terminal gone, and the loop then ends the child.
    if (w <= 0) {
      terminalGone = true;
      return;
    }
    data += w;
    n -= size_t(w);
  }
}

void Wrapper::Session::CheckResize() {
  term::TakeResized();
  winsize now{};
  // A failed query or a zero size keeps the old size.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &now) != 0 || now.ws_row == 0 || now.ws_col == 0) return;
  if (now.ws_row == size.ws_row && now.ws_col == size.ws_col) return;
  size = now;
  mirror->Resize(size.ws_row, size.ws_col);
  child.SetSize(size);  // the kernel sends SIGWINCH to the shell's foreground jobs
}

// The pop-up draws on the terminal's alternate screen, and leaving that brings the main
// screen back as it was, with what was there before the wrapper started. So when the
// program stayed on the main screen and the size did not change, the terminal only
// needs the modes, pen and cursor of the moment the pop-up came and then the output that came
// meanwhile, which it takes exactly as the program meant it. Otherwise the screen in
// use is painted from the mirror.
void Wrapper::Session::ShowPopUp() {
  std::string error;
  // Look waits for the parser, so before reflects all output read so far.
  ScreenLook before = mirror->Look();
  winsize sizeBefore = size;
  replay.clear();
  replayFull = false;
  poppedUp = true;
  std::vector<PopUpWatch> watches;
  // The pop-up keeps reading the child and answering the socket while it runs; ReadOutput(false)
  // never writes to the terminal.
  watches.push_back(PopUpWatch{child.Master(), [this] { return short(masterGone ? 0 : POLLIN); },
                               [this](short) { ReadOutput(false); }});
  watches.push_back(PopUpWatch{wrapper.server_->Fd(), [] { return short(POLLIN); }, [this](short) { ServeControl(); }});
  PopUpEnd end = RunPopUpOnTerminal(*popUp, watches, &error);
  if (end == PopUpEnd::kEndRequested) endRequested = true;
  if (end == PopUpEnd::kNoKit) LogEvent("resident: no pop-up: %s", error.c_str());
  poppedUp = false;
  term::ArmEmergencyRestore(STDOUT_FILENO, original, kLeaveBytes);
  // A resize during the pop-up is taken here, so sameSize compares against the terminal's present
  // size.
  CheckResize();
  bool sameSize = size.ws_row == sizeBefore.ws_row && size.ws_col == sizeBefore.ws_col;
  std::string paint;
  // Example: main screen before and after, same size, replay within kMaxReplay: the saved modes,
  // pen and cursor plus replay; any other case repaints from the mirror.
  if (!before.altScreen && !mirror->Look().altScreen && sameSize && !replayFull)
    paint = RestoreModesPenAndCursor(before) + replay;
  else
    paint = mirror->Repaint();
  replay.clear();
  WriteTerminal(paint.data(), paint.size());
}

void Wrapper::Session::ServeControl() {
  if (!wrapper.server_) return;
  // closeServer is only set inside the callback; the server is reset after Answer returns.
  wrapper.server_->Answer([this](std::string_view request, const Peer& peer) { return Answer(request, peer); });
  if (closeServer) {
    wrapper.server_.reset();
    LogEvent("resident: removed; relaying only");
  }
}

std::string Wrapper::Session::Answer(std::string_view request, const Peer& peer) {
  // The text before the first space is the verb and the rest is the name.
  size_t blank = request.find(' ');
  std::string_view verb = request.substr(0, blank);
  std::string_view name = blank == std::string_view::npos ? std::string_view() : request.substr(blank + 1);
  // Only a program on this very pty may see the copy: one under a wrapper stacked on it may not.
  bool here = name == kResidentName && ControllingTty(peer.pid) == child.SlaveDevice();
  if (verb == kFind) return hooked && here ? std::string(kFound) : std::string(kNotFound);
  // UNHOOK only turns the hot key off; FREE is accepted only after it, and refused while the
  // pop-up is showing because popUp is in use.
  if (verb == kUnhook) {
    if (!hooked || !here) return std::string(kNotFound);
    hooked = false;
    filter.SetEnabled(false);
    return std::string(kUnhooked);
  }
  if (verb == kFree) {
    if (hooked || !here) return std::string(kNotUnhooked);
    if (poppedUp) return std::string(kBusy);
    popUp = nullptr;
    closeServer = true;
    return std::string(kFreed);
  }
  return std::string(kNotFound);
}

// The shell starts wherever the cursor is, below what was on the screen before: the
// mirror has to start there too. Keys typed meanwhile go on to the shell.
void Wrapper::Session::LearnCursor() {
  // Asks the terminal where its cursor is and waits up to half a second for the reply; bytes read
  // meanwhile are keys and go through the filter afterwards. With no reply the mirror keeps its
  // starting cursor.
  static constexpr int kReplyWaitMs = 500;
  WriteTerminal("\x1b[6n", 4);
  std::string typed;
  int row = 0, col = 0;
  int64_t deadline = NowMs() + kReplyWaitMs;
  while (!TakeCursorReport(typed, &row, &col)) {
    int64_t left = deadline - NowMs();
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, int(left)) <= 0) break;
    char buf[256];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;
    typed.append(buf, size_t(n));
  }
  // The reply becomes an absolute move for the mirror; e.g. row 12, col 40 feeds ESC [ 12 ; 40 H.
  if (row > 0 && col > 0) {
    std::string move = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
    mirror->Feed(move.data(), move.size());
  }
  // hot is not acted on here: no pop-up is shown before the loop starts.
  bool hot = false;
  size_t used = 0;
  while (used < typed.size())
    used += filter.Feed(reinterpret_cast<const uint8_t*>(typed.data()) + used, typed.size() - used, NowMs(), toChild, &hot);
}

void Wrapper::Session::EndChild() {
  LogEvent("resident: ending the shell");
  // Hangs up the child and closes the master, then waits up to kChildEndWaitMs, woken by SIGCHLD
  // through the self-pipe, and kills the child outright if it is still running.
  kill(child.Pid(), SIGHUP);
  child.CloseMaster();
  masterGone = true;
  int64_t deadline = NowMs() + kChildEndWaitMs;
  while (!child.Reap(false)) {
    int64_t left = deadline - NowMs();
    if (left <= 0) {
      kill(child.Pid(), SIGKILL);
      child.Reap(true);
      return;
    }
    pollfd p{gChildPipe[0], POLLIN, 0};
    poll(&p, 1, int(left));
    Drain(gChildPipe[0]);
  }
}

}  // namespace kit::resident
