/*
 * Runs a program on a pseudo-terminal and keeps a libvterm model of what it drew, for tests that
 * check a real terminal screen. VtScreen wraps libvterm: Feed applies output bytes, and cells,
 * rows, colours and the cursor are read back with 1-based positions. PtyScreen forks the child
 * with forkpty, and Pump moves its output into the VtScreen while watching for exit through a
 * pidfd, or through short polls without one. Replies the emulator makes are written back to the
 * child as keys. The Wait methods pump until a condition, a text or the exit shows up, or until
 * time runs out.
 */
#include "support/pty_screen.hh"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "kit/resident/cell_text.hh"
#include "kit/resident/pty_child.hh"

extern char** environ;

namespace testing_support {

namespace {

// Gives -1 for the default colour, the palette index for an indexed colour, and -2 for any other
// colour.
int ColourIndex(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;
}

int64_t NowMs() {
  using namespace std::chrono;
  // A steady clock, so deadlines do not jump when the wall clock changes.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The child's environment: ours, minus what would change the screen size or the
// character set, plus the terminal's, plus the caller's changes.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
  // An entry in changes replaces ours of the same name, and one with no '=' only removes it:
  // "LINES" drops LINES, and "A=1" sets A.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string name = NameOf(*e);
    if (name == "LC_ALL" || name == "LC_CTYPE" || name == "LINES" || name == "COLUMNS" || name == "TERM" ||
        name == "LANG")
      continue;
    env.push_back(*e);
  }
  env.push_back("TERM=xterm-256color");
  env.push_back("LANG=C.UTF-8");
  for (const std::string& change : changes) {
    std::string name = NameOf(change);
    std::erase_if(env, [&](const std::string& e) { return NameOf(e) == name; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

std::vector<char*> CStrings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (std::string& s : v) out.push_back(s.data());
  // The pointers point into v's strings, so v must outlive the result and stay unchanged. The
  // trailing null ends the list for exec.
  out.push_back(nullptr);
  return out;
}

}  // namespace

// ---- VtScreen ----

VtScreen::VtScreen(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // Only terminal properties and the bell are handled; the other screen callbacks stay null.
  callbacks_.settermprop = &VtScreen::OnTermProp;
  callbacks_.bell = &VtScreen::OnBell;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // Bytes libvterm sends back, such as answers to queries, go to onReply.
  vterm_output_set_callback(vt_, &VtScreen::OnOutput, this);
}

VtScreen::~VtScreen() { vterm_free(vt_); }

void VtScreen::Feed(const char* bytes, size_t n) {
  vterm_input_write(vt_, bytes, n);
  // Flushing damage makes the cells read next match what was fed.
  vterm_screen_flush_damage(screen_);
}

void VtScreen::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
}

int VtScreen::OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<VtScreen*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: self->cursorVisible_ = value->boolean; break;
    case VTERM_PROP_CURSORBLINK: self->cursorBlink_ = value->boolean; break;
    case VTERM_PROP_ALTSCREEN: self->altScreen_ = value->boolean; break;
    default: break;
  }
  // Returning 1 marks the property as handled.
  return 1;
}

int VtScreen::OnBell(void* user) {
  ++static_cast<VtScreen*>(user)->bells_;
  return 1;
}

void VtScreen::OnOutput(const char* s, size_t len, void* user) {
  auto* self = static_cast<VtScreen*>(user);
  if (self->onReply) self->onReply(s, len);
}

VTermScreenCell VtScreen::CellAt(int col, int row) const {
  VTermScreenCell cell{};
  // A position off the screen returns the zeroed cell.
  if (row >= 1 && row <= rows_ && col >= 1 && col <= cols_)
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  return cell;
}

std::string VtScreen::Cell(int col, int row) const {
  VTermScreenCell cell = CellAt(col, row);
  std::string out;
  // An empty cell, or one holding -1, reads as a single space.
  if (cell.chars[0] == 0 || cell.chars[0] == uint32_t(-1)) return " ";
  kit::resident::AppendCellText(out, cell);
  return out;
}

std::string VtScreen::Row(int row) const {
  std::string out;
  for (int col = 1; col <= cols_; ++col) {
    out += Cell(col, row);
    // A double-width cell also covers the next column, so that column is skipped and the character
    // appears once.
    if (CellAt(col, row).width == 2) ++col;
  }
  return out;
}

std::string VtScreen::Text() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) out += Row(row) + "\n";
  return out;
}

int VtScreen::CellFg(int col, int row) const { return ColourIndex(CellAt(col, row).fg, true); }
int VtScreen::CellBg(int col, int row) const { return ColourIndex(CellAt(col, row).bg, false); }
bool VtScreen::CellBold(int col, int row) const { return CellAt(col, row).attrs.bold; }
bool VtScreen::CellBlink(int col, int row) const { return CellAt(col, row).attrs.blink; }
bool VtScreen::CellReverse(int col, int row) const { return CellAt(col, row).attrs.reverse; }

int VtScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtScreen::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

// ---- PtyScreen ----

PtyScreen::PtyScreen(int rows, int cols) : vt_(rows, cols), rows_(rows), cols_(cols) {
  // Terminal replies go to the child as if they had been typed.
  vt_.onReply = [this](const char* s, size_t n) { SendKeys(std::string(s, n)); };
}

PtyScreen::~PtyScreen() {
  if (Running()) {
    kill(pid_, SIGTERM);
    int status;
    // The child gets 2 s to end after SIGTERM, then SIGKILL and a blocking reap follow.
    if (!WaitExit(2000, &status)) {
      kill(pid_, SIGKILL);
      Reap(true);
    }
  }
  if (master_ >= 0) close(master_);
  if (pidFd_ >= 0) close(pidFd_);
}

bool PtyScreen::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& cwd) {
  // A screen runs one child, so an empty argv or a second Start fails.
  if (argv.empty() || pid_ > 0) return false;
  std::vector<std::string> args = argv;
  std::vector<std::string> vars = ChildEnvironment(env);
  std::vector<char*> cargs = CStrings(args), cvars = CStrings(vars);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  pid_t pid = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid < 0) return false;
  if (pid == 0) {
    // Exit codes 126 for a failed chdir and 127 for a failed exec tell the two failures apart.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execvpe(cargs[0], cargs.data(), cvars.data());
    _exit(127);
  }
  pid_ = pid;
  // Close-on-exec keeps the master out of children started later, which would otherwise hold the
  // terminal open.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  pidFd_ = int(syscall(SYS_pidfd_open, pid, 0));  // -1 on old kernels: then poll in short steps
  return true;
}

bool PtyScreen::Reap(bool block) {
  if (exited_ || pid_ <= 0) return exited_;
  exited_ = kit::resident::ReapChild(pid_, block, &status_);
  return exited_;
}

bool PtyScreen::Pump(int timeoutMs) {
  // There is nothing left to wait on once output has ended and the child is reaped.
  if (eof_ && exited_) return false;
  pollfd fds[2];
  int n = 0, masterAt = -1, pidAt = -1;
  if (!eof_) {
    masterAt = n;
    fds[n++] = pollfd{master_, POLLIN, 0};
  }
  if (!exited_ && pidFd_ >= 0) {
    pidAt = n;
    fds[n++] = pollfd{pidFd_, POLLIN, 0};
  }
  // Without a pidfd, exit is found only by the Reap on each call, so waits are cut into 20 ms
  // steps.
  if (!exited_ && pidFd_ < 0 && timeoutMs > 20) timeoutMs = 20;
  int r = poll(fds, nfds_t(n), timeoutMs);
  if (r < 0 && errno != EINTR) return false;
  if (masterAt >= 0 && fds[masterAt].revents) {
    char buf[4096];
    ssize_t got = read(master_, buf, sizeof buf);
    if (got > 0) {
      raw_.append(buf, size_t(got));
      vt_.Feed(buf, size_t(got));
    } else if (got == 0 || errno != EINTR) {
      eof_ = true;  // EIO: the child and everything it started closed the terminal
    }
  }
  // Reaps when the pidfd reports an exit, or on every call when there is no pidfd.
  if ((pidAt >= 0 && fds[pidAt].revents) || pidFd_ < 0) Reap(false);
  return true;
}

bool PtyScreen::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  int64_t end = NowMs() + timeoutMs;
  for (;;) {
    if (done()) return true;
    int64_t left = end - NowMs();
    if (left <= 0) return false;
    // When Pump can do nothing more, one last check decides.
    if (!Pump(int(left))) return done();
  }
}

bool PtyScreen::WaitForText(const std::string& text, int timeoutMs) {
  return WaitUntil([&] { return vt_.Text().find(text) != std::string::npos; }, timeoutMs);
}

bool PtyScreen::WaitForRowText(int row, const std::string& text, int timeoutMs) {
  return WaitUntil([&] { return vt_.Row(row).find(text) != std::string::npos; }, timeoutMs);
}

// The condition never holds, so this feeds output into the screen for the full ms.
void PtyScreen::Drain(int ms) { WaitUntil([] { return false; }, ms); }

bool PtyScreen::SendKeys(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    // Partial writes are continued and EINTR is retried; any other failure, or a write of zero
    // bytes, returns false.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

void PtyScreen::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  // The size is set on the terminal, which signals the child, and the emulator is resized to
  // match.
  ioctl(master_, TIOCSWINSZ, &ws);
  vt_.Resize(rows, cols);
}

bool PtyScreen::WaitExit(int timeoutMs, int* status) {
  // Returns false, leaving *status untouched, if the child has not exited in time.
  if (!WaitUntil([this] { return exited_; }, timeoutMs)) return false;
  // Take what the child wrote last (the terminal restore) before the slave side closed.
  while (!eof_ && Pump(0)) {
    pollfd p{master_, POLLIN, 0};
    // Stops as soon as nothing is waiting to be read.
    if (poll(&p, 1, 0) <= 0) break;
  }
  if (status) *status = status_;
  return true;
}

}  // namespace testing_support
