/*
 * Shows a TextScreen on a terminal through ncurses, sending only cells that differ from a kept
 * copy of what was last drawn. Open prepares the terminal and a glyph per byte. Present draws,
 * Resize forces a full redraw at the new size, and Close or the destructor hands the terminal back
 * as it was.
 */
#include "kit/display/curses_display.hh"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "kit/log/log.hh"

namespace kit {

struct CursesDisplay::Look {
  attr_t attrs = A_NORMAL;
  short pair = 0;
  bool hidden = false;
};

namespace {

std::string Capability(const char* name) {
  char* s = tigetstr(name);
  // ncurses gives null for an absent capability and (char*)-1 for a name that is not a string
  // capability; both read as empty.
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

void WriteAll(int fd, const char* bytes) {
  size_t left = std::strlen(bytes);
  while (left > 0) {
    ssize_t n = write(fd, bytes, left);
    // A write cut short by a signal is retried; any other failure, or a zero write, stops quietly.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    left -= size_t(n);
  }
}

}  // namespace

std::unique_ptr<CursesDisplay> CursesDisplay::Open(FILE* in, FILE* out, const char* termType, std::string* error) {
  std::unique_ptr<CursesDisplay> d(new CursesDisplay);
  if (!d->Start(in, out, termType, error)) return nullptr;
  return d;
}

bool CursesDisplay::Start(FILE* in, FILE* out, const char* termType, std::string* error) {
  outFd_ = fileno(out);
  if (tcgetattr(outFd_, &original_) != 0) {
    *error = "the output is not a terminal";
    return false;
  }
  use_tioctl(TRUE);  // the window size wins over LINES and COLUMNS
  sp_ = newterm(termType, out, in);
  if (sp_ == nullptr) {
    const char* t = termType ? termType : getenv("TERM");
    *error = std::string("cannot use the terminal type \"") + (t ? t : "") + "\"";
    return false;
  }
  set_term(sp_);
  // Set only once newterm has succeeded, so Close never calls endwin for a screen that was never
  // made.
  closed_ = false;
  std::fflush(out);
  WriteAll(outFd_, kAltModesOn);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  typeahead(-1);  // an update must not stop half way because a key is waiting
  // Eight-bit input for meta keys; ncurses' raw mode leaves ISTRIP as it was.
  termios t;
  if (tcgetattr(outFd_, &t) == 0) {
    t.c_iflag &= ~tcflag_t(ISTRIP);
    tcsetattr(outFd_, TCSANOW, &t);
    // Saved as the program mode, so ncurses brings the cleared ISTRIP back whenever it re-enters
    // curses mode.
    def_prog_mode();
  }

  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (has_colors() && start_color() == OK) {
    if (COLORS >= 256) depth_ = ColourDepth::k256;
    else if (COLORS >= 16) depth_ = ColourDepth::k16;
    else if (COLORS >= 8) depth_ = ColourDepth::k8;
  }
  static constexpr const char* kDepthNames[] = {"no", "8", "16", "256"};
  LogEvent("display: terminal \"%s\", %s colours, %s; Alt asked to send Esc (modes 1036, 1039)", termname(),
           kDepthNames[int(depth_)], utf8_ ? "UTF-8" : "no UTF-8");
  leaveBytes_ = Capability("sgr0") + Capability("cnorm") + Capability("rmcup") + kAltModesBack;
  PrepareGlyphs();
  looks_.resize(256);
  shown_.assign(kScreenCells, Cell{});
  return true;
}

CursesDisplay::~CursesDisplay() {
  Close();
  // Close comes first, as it switches to this screen and calls endwin; then the screen itself is
  // freed.
  if (sp_) delscreen(sp_);
}

void CursesDisplay::Close() {
  if (closed_) return;
  closed_ = true;
  set_term(sp_);
  endwin();
  WriteAll(outFd_, kAltModesBack);
  // Restored only after pending output has been sent, so the bytes written just before go out
  // under the current settings.
  tcsetattr(outFd_, TCSADRAIN, &original_);
}

void CursesDisplay::PrepareGlyphs() {
  glyphs_.resize(256);
  for (int c = 0; c < 256; ++c) {
    Glyph g = GlyphOf(uint8_t(c), utf8_);
    // A glyph the terminal would draw wider (or not at all) breaks the grid: use ASCII.
    if (utf8_ && wcwidth(wchar_t(g.ch)) != 1) g = GlyphOf(uint8_t(c), false);
    // In UTF-8 the fallback's line-drawing letter is not used; such a glyph becomes a plain '+'.
    if (utf8_ && g.altCharset) g = Glyph{U'+', false};
    glyphs_[size_t(c)] = g;
  }
}

const CursesDisplay::Look& CursesDisplay::LookOf(uint8_t attr) {
  std::unique_ptr<Look>& slot = looks_[attr];
  if (slot) return *slot;
  CellStyle s = StyleOf(attr, depth_);
  slot = std::make_unique<Look>();
  if (s.bold) slot->attrs |= A_BOLD;
  if (s.reverse) slot->attrs |= A_REVERSE;
  if (s.underline) slot->attrs |= A_UNDERLINE;
  slot->hidden = s.hidden;
  if (s.fg >= 0) {
    int pair = alloc_pair(s.fg, s.bg);
    // alloc_pair fails with a negative number, and pair 0 then leaves the terminal's default
    // colours.
    slot->pair = short(pair > 0 ? pair : 0);
  }
  return *slot;
}

void CursesDisplay::DrawRun(int row, int col, int n, const Cell* cells) {
  cchar_t buf[kScreenCols];
  for (int i = 0; i < n; ++i) {
    const Look& look = LookOf(cells[i].attr);
    Glyph g = look.hidden ? Glyph{U' ', false} : glyphs_[cells[i].ch];
    wchar_t w[2] = {wchar_t(g.ch), L'\0'};
    setcchar(&buf[i], w, look.attrs | (g.altCharset ? A_ALTCHARSET : A_NORMAL), look.pair, nullptr);
  }
  mvwadd_wchnstr(stdscr, row, col, buf, n);
}

bool CursesDisplay::FitsScreen() const { return LINES >= kScreenRows && COLS >= kScreenCols; }

void CursesDisplay::DrawNotice() {
  werase(stdscr);
  std::string text = kEnlargeNotice;
  if (int(text.size()) > COLS) text.resize(size_t(COLS > 0 ? COLS : 0));
  mvwaddnstr(stdscr, LINES / 2, (COLS - int(text.size())) / 2, text.c_str(), int(text.size()));
  curs_set(0);
  cursorMode_ = 0;
  wnoutrefresh(stdscr);
  doupdate();
}

bool CursesDisplay::PlaceCursor(const TextScreen& screen) {
  int mode = 0;
  if (screen.CursorVisible()) {
    CursorShape shape = screen.GetCursorShape();
    // A shape spanning at least 3 scan lines counts as a block: start 0, end 7 gives mode 2; start
    // 6, end 7 gives mode 1.
    mode = shape.end - shape.start >= 3 ? 2 : 1;
  }
  bool moved = false;
  if (mode != cursorMode_) {
    // A terminal without a very visible cursor gets the normal one. cursorMode_ still records 2,
    // so this is not retried on every call.
    if (curs_set(mode) == ERR && mode == 2) curs_set(1);
    cursorMode_ = mode;
    moved = true;
  }
  int row = screen.CursorRow() - 1, col = screen.CursorCol() - 1;
  if (row != getcury(stdscr) || col != getcurx(stdscr)) {
    wmove(stdscr, row, col);
    moved = true;
  }
  return moved;
}

void CursesDisplay::Present(const TextScreen& screen) {
  if (closed_) return;
  if (!redrawAll_ && screen.Generation() == shownGeneration_) return;
  shownGeneration_ = screen.Generation();
  set_term(sp_);
  if (!FitsScreen()) {
    // The notice is drawn once while the terminal stays too small, and redrawAll_ makes the first
    // call that fits repaint everything.
    if (!noticeShown_) DrawNotice();
    noticeShown_ = true;
    redrawAll_ = true;
    return;
  }
  bool drawn = redrawAll_;
  if (redrawAll_) {
    werase(stdscr);
    clearok(curscr, TRUE);
  }
  const Cell* cells = screen.Data();
  for (int row = 0; row < kScreenRows; ++row) {
    const Cell* now = cells + row * kScreenCols;
    Cell* was = shown_.data() + row * kScreenCols;
    int col = 0;
    while (col < kScreenCols) {
      if (!redrawAll_ && now[col] == was[col]) {
        ++col;
        continue;
      }
      int end = col + 1;
      while (end < kScreenCols && (redrawAll_ || !(now[end] == was[end]))) ++end;
      DrawRun(row, col, end - col, now + col);
      std::copy(now + col, now + end, was + col);
      col = end;
      drawn = true;
    }
  }
  redrawAll_ = false;
  noticeShown_ = false;
  // A screen rewritten with what it already showed costs no terminal output at all.
  if (!PlaceCursor(screen) && !drawn) return;
  wnoutrefresh(stdscr);
  doupdate();
}

void CursesDisplay::Resize() {
  if (closed_) return;
  set_term(sp_);
  winsize ws{};
  // A failed query or a zero size keeps curses' current size; the full redraw is asked for either
  // way.
  if (ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
  redrawAll_ = true;
  noticeShown_ = false;
}

void CursesDisplay::Bell() {
  if (closed_) return;
  set_term(sp_);
  beep();
}

}  // namespace kit
