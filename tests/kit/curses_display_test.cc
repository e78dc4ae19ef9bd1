// The curses display on a real pty, read back through libvterm.
#include "kit/display/curses_display.hh"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "support/env_var.hh"
#include "support/paths.hh"
#include "support/pty_screen.hh"

namespace kit {
namespace {

// A CursesDisplay writing to the slave end of a fresh pseudo-terminal, with the master end read
// back into a VtScreen of the same size.
class DisplayOnPty {
 public:
  DisplayOnPty(const char* term, const char* locale, int rows = 25, int cols = 80) : vt_(rows, cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    // The pty starts at the requested size, so the display sees rows by cols when it opens.
    openpty(&master_, &slave_, nullptr, nullptr, &ws);
    // Terminal settings before the display opens, for the test that checks Close puts them back.
    tcgetattr(slave_, &before_);
    oldLocale_ = std::setlocale(LC_CTYPE, nullptr);
    // The locale is set before the display opens; the tests expect C.UTF-8 to give UTF-8 output
    // and C not.
    std::setlocale(LC_CTYPE, locale);
    // Duplicated descriptors, so closing these streams leaves slave_ open for Sync to write to.
    out_ = fdopen(dup(slave_), "w");
    in_ = fdopen(dup(slave_), "r");
    display_ = CursesDisplay::Open(in_, out_, term, &error_);
  }
  ~DisplayOnPty() {
    // The display goes first, while its streams are still open, so whatever it writes on closing
    // reaches the pty.
    display_.reset();
    fclose(out_);
    fclose(in_);
    close(slave_);
    close(master_);
    std::setlocale(LC_CTYPE, oldLocale_.c_str());
  }

  // Reads everything written so far: a marker written behind it tells when it is all in.
  std::string Sync() {
    // An OSC 2 title sequence with a fresh number each call, so a marker from an earlier Sync
    // cannot end this one.
    std::string marker = "\x1b]2;sync" + std::to_string(++syncs_) + "\x07";
    // Written to the slave behind the display's output, so seeing it on the master means
    // everything before it has arrived.
    EXPECT_EQ(write(slave_, marker.data(), marker.size()), ssize_t(marker.size()));
    std::string got;
    while (got.find(marker) == std::string::npos) {
      pollfd p{master_, POLLIN, 0};
      // Gives up after 10 s with no data, keeping whatever came.
      if (poll(&p, 1, 10000) <= 0) break;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
    // Drops the marker from the end; min keeps this from underflowing when the loop gave up early.
    got.resize(got.size() - std::min(got.size(), marker.size()));
    vt_.Feed(got);
    return got;
  }
  void Resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    // The new size is set on the pty; the test then calls the display's own Resize so it reads it.
    ioctl(master_, TIOCSWINSZ, &ws);
    vt_.Resize(rows, cols);
  }

  bool ok() const { return display_ != nullptr; }
  CursesDisplay& display() { return *display_; }
  testing_support::VtScreen& vt() { return vt_; }
  int slave() const { return slave_; }
  const termios& before() const { return before_; }
  std::string error_;

 private:
  int master_ = -1, slave_ = -1;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  termios before_{};
  std::string oldLocale_;
  std::unique_ptr<CursesDisplay> display_;
  testing_support::VtScreen vt_;
  int syncs_ = 0;
};

std::string Cells(const testing_support::VtScreen& vt, int col, int row, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += vt.Cell(col + i, row);
  return s;
}

// Blue screen, a double-bordered yellow-on-blue window with brown text, a smiley with the
// blink bit and a selection bar (0 on 15).
void DrawModel(TextScreen& s) {
  s.ClearScreen(Attr(7, 1));
  // Interior (10,5)-(30,8), so the border runs from column 9, row 4 to column 31, row 9.
  WindowSpec w;
  w.interior = Rect{10, 5, 30, 8};
  w.borderStyle = 15;
  w.borderAttr = Attr(14, 1);
  w.textAttr = Attr(15, 4);
  s.ShowWindow(w);
  // Brown text on black at the interior's first cell, column 10, row 5.
  s.WriteInWindow(1, 1, "Hi", Attr(6, 0));
  // 0x9E sets bit 7, which the display shows as a bright background, not blink.
  s.Set(1, 25, Cell{0x01, 0x9E});
  s.WriteScreen(60, 25, "Bar", 0xF0, WriteMode::kBoth);
  s.SetCursorShape(CursorShape{0, 7});
  s.SetCursorVisible(true);
  s.SetCursorAbsolute(12, 6);
}

TEST(CursesDisplay, DrawsGlyphsColoursAndCursorOn256Colours) {
  DisplayOnPty t("xterm-256color", "C.UTF-8");
  ASSERT_TRUE(t.ok()) << t.error_;
  ASSERT_TRUE(t.display().Utf8());
  ASSERT_EQ(t.display().Depth(), ColourDepth::k256);
  TextScreen s;
  DrawModel(s);
  t.display().Present(s);
  t.Sync();
  auto& vt = t.vt();
  // The display works on the alternate screen while open.
  EXPECT_TRUE(vt.AltScreen());
  EXPECT_EQ(vt.Cell(9, 4), "\u2554");
  EXPECT_EQ(vt.Cell(20, 4), "\u2550");
  EXPECT_EQ(vt.Cell(31, 9), "\u255D");
  // Yellow on blue is 227 on 19 in the 256-colour palette.
  EXPECT_EQ(vt.CellFg(9, 4), 227);
  EXPECT_EQ(vt.CellBg(9, 4), 19);
  EXPECT_EQ(Cells(vt, 10, 5, 3), "Hi ");
  EXPECT_EQ(vt.CellFg(10, 5), 130);  // brown
  EXPECT_EQ(vt.CellBg(10, 5), 16);
  EXPECT_EQ(vt.CellBg(12, 5), 124);  // the window's red interior
  EXPECT_EQ(vt.CellBg(50, 1), 19);
  EXPECT_EQ(vt.Cell(1, 25), "\u263A");
  EXPECT_FALSE(vt.CellBlink(1, 25));  // the blink bit is a bright background
  EXPECT_EQ(vt.CellBg(1, 25), 63);
  EXPECT_EQ(vt.CellFg(60, 25), 16);
  EXPECT_EQ(vt.CellBg(60, 25), 231);
  EXPECT_FALSE(vt.CellBlink(60, 25));
  EXPECT_EQ(vt.CursorRow(), 6);
  EXPECT_EQ(vt.CursorCol(), 12);
  EXPECT_TRUE(vt.CursorVisible());

  // Only what changed goes out again.
  s.Set(40, 20, Cell{'X', Attr(15, 1)});
  s.SetCursorVisible(false);
  t.display().Present(s);
  std::string second = t.Sync();
  EXPECT_EQ(vt.Cell(40, 20), "X");
  EXPECT_FALSE(vt.CursorVisible());
  // The second Present sends only the changed cell and cursor state, kept under 80 bytes.
  EXPECT_LT(second.size(), 80u) << second;
  t.display().Present(s);
  // With nothing changed a Present writes no bytes at all.
  EXPECT_EQ(t.Sync(), "");

  t.display().Close();
  t.Sync();
  EXPECT_FALSE(vt.AltScreen());
  EXPECT_TRUE(vt.CursorVisible());
  // Close must hand back the terminal settings as they were before the display opened, each field
  // compared on its own.
  termios after;
  ASSERT_EQ(tcgetattr(t.slave(), &after), 0);
  EXPECT_EQ(after.c_iflag, t.before().c_iflag);
  EXPECT_EQ(after.c_oflag, t.before().c_oflag);
  EXPECT_EQ(after.c_lflag, t.before().c_lflag);
  EXPECT_EQ(after.c_cflag, t.before().c_cflag);
  EXPECT_EQ(std::memcmp(after.c_cc, t.before().c_cc, sizeof after.c_cc), 0);
}

TEST(CursesDisplay, LineDrawingAndBoldOnEightColoursWithoutUtf8) {
  DisplayOnPty t("xterm", "C");
  ASSERT_TRUE(t.ok()) << t.error_;
  ASSERT_FALSE(t.display().Utf8());
  ASSERT_EQ(t.display().Depth(), ColourDepth::k8);
  TextScreen s;
  DrawModel(s);
  s.WriteScreen(40, 12, "\x82t\x82", Attr(7, 0), WriteMode::kBoth);
  t.display().Present(s);
  t.Sync();
  auto& vt = t.vt();
  EXPECT_EQ(vt.Cell(9, 4), "\u250C");  // double corner through the line-drawing set, single
  EXPECT_EQ(vt.Cell(20, 4), "\u2500");
  // Without 256 colours, yellow becomes ANSI 3 drawn bold.
  EXPECT_EQ(vt.CellFg(9, 4), 3);
  EXPECT_TRUE(vt.CellBold(9, 4));
  EXPECT_EQ(vt.CellBg(9, 4), 4);
  EXPECT_EQ(vt.CellFg(10, 5), 3);  // brown: ANSI dark yellow, not bold
  EXPECT_FALSE(vt.CellBold(10, 5));
  // Without UTF-8 each 0x82 byte is shown as a plain e.
  EXPECT_EQ(Cells(vt, 40, 12, 3), "ete");
}

TEST(CursesDisplay, BrightBackgroundsOnSixteenColours) {
  // A sixteen-colour xterm entry of our own: the system may have none installed.
  testing_support::ScratchDir dir;
  // The setaf and setab strings send colours 8 to 15 as the bright SGR codes rather than folding
  // them into 0 to 7.
  dir.Write("16.src",
            "quorel-16color|xterm with 16 colours,\n"
            "\tcolors#16, pairs#256,\n"
            "\tsetab=\\E[%?%p1%{8}%<%t%p1%{40}%+%e%p1%{92}%+%;%dm,\n"
            "\tsetaf=\\E[%?%p1%{8}%<%t%p1%{30}%+%e%p1%{82}%+%;%dm,\n"
            "\tuse=xterm,\n");
  // tic compiles the entry into the scratch directory, and TERMINFO points curses there.
  ASSERT_EQ(std::system(("tic -x -o " + dir.path() + " " + dir.path() + "/16.src").c_str()), 0);
  testing_support::EnvVar terminfo("TERMINFO", dir.path());
  DisplayOnPty t("quorel-16color", "C.UTF-8");
  ASSERT_TRUE(t.ok()) << t.error_;
  ASSERT_EQ(t.display().Depth(), ColourDepth::k16);
  TextScreen s;
  s.WriteScreen(1, 1, "Bar", 0xF0, WriteMode::kBoth);
  s.WriteScreen(1, 2, "Red", 0xC7, WriteMode::kBoth);
  t.display().Present(s);
  t.Sync();
  auto& vt = t.vt();
  EXPECT_EQ(Cells(vt, 1, 1, 3), "Bar");
  EXPECT_EQ(vt.CellFg(1, 1), 0);
  EXPECT_EQ(vt.CellBg(1, 1), 15);
  EXPECT_FALSE(vt.CellBlink(1, 1));
  EXPECT_EQ(vt.CellFg(1, 2), 7);
  // 0xC7 has a bright red background: ANSI 9, with no blink.
  EXPECT_EQ(vt.CellBg(1, 2), 9);
  EXPECT_FALSE(vt.CellBlink(1, 2));
}

TEST(CursesDisplay, SmallTerminalShowsNoticeUntilEnlarged) {
  // 20 by 60, below the 25 by 80 the model is drawn on.
  DisplayOnPty t("xterm-256color", "C.UTF-8", 20, 60);
  ASSERT_TRUE(t.ok()) << t.error_;
  TextScreen s;
  DrawModel(s);
  t.display().Present(s);
  t.Sync();
  EXPECT_NE(t.vt().Text().find(CursesDisplay::kEnlargeNotice), std::string::npos) << t.vt().Text();
  EXPECT_EQ(t.vt().Text().find("Hi"), std::string::npos);

  t.Resize(25, 80);
  // The pty is resized first; the display then reads the new size and, on the next Present, draws
  // the model instead of the notice.
  t.display().Resize();
  t.display().Present(s);
  t.Sync();
  EXPECT_EQ(t.vt().Text().find(CursesDisplay::kEnlargeNotice), std::string::npos) << t.vt().Text();
  EXPECT_EQ(Cells(t.vt(), 10, 5, 2), "Hi");
  EXPECT_EQ(t.vt().Cell(9, 4), "\u2554");
}

TEST(CursesDisplay, AltSendsEscapeWhileOpenAndIsPutBackAtClose) {
  DisplayOnPty t("xterm-256color", "C.UTF-8");
  ASSERT_TRUE(t.ok()) << t.error_;
  // Save (XTSAVE), then set both modes.
  EXPECT_NE(t.Sync().find("\x1b[?1036;1039s\x1b[?1036h\x1b[?1039h"), std::string::npos);
  // What a fatal signal writes puts them back too.
  const std::string& leave = t.display().LeaveBytes();
  // The bytes written on a fatal signal must end with the same mode restore that Close sends.
  EXPECT_EQ(leave.substr(leave.size() - std::strlen(CursesDisplay::kAltModesBack)), CursesDisplay::kAltModesBack);
  TextScreen s;
  DrawModel(s);
  t.display().Present(s);
  // Present must not put the modes back; only Close does.
  EXPECT_EQ(t.Sync().find("\x1b[?1036;1039r"), std::string::npos);
  t.display().Close();
  EXPECT_NE(t.Sync().find("\x1b[?1036;1039r"), std::string::npos);  // XTRESTORE
}

// The real program: the modes are set at start and put back however it ends.
TEST(CursesDisplay, ProgramPutsAltModesBackOnEveryEnding) {
  rlimit noCore{0, 0};
  getrlimit(RLIMIT_CORE, &noCore);
  noCore.rlim_cur = 0;
  setrlimit(RLIMIT_CORE, &noCore);  // the fatal case must not leave a core file
  const std::string set = "\x1b[?1036;1039s\x1b[?1036h\x1b[?1039h", back = "\x1b[?1036;1039r";
  // Each signal runs a fresh program in its own pty and scratch directory.
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    testing_support::ScratchDir dir;
    testing_support::PtyScreen p;
    ASSERT_TRUE(p.Start({testing_support::BuildDir() + "/quorel"}, {"QUOREL_HOME=" + testing_support::ShareDir()},
                        dir.path()));
    ASSERT_TRUE(p.WaitUntil([&] { return p.RawOutput().find(set) != std::string::npos; }, 10000)) << sig;
    // Something drawn: the kit has started and armed its restore.
    ASSERT_TRUE(p.WaitUntil([&] { return p.Text().find_first_not_of(" \n") != std::string::npos; }, 10000)) << sig;
    // Nothing has put the modes back before the signal.
    EXPECT_EQ(p.RawOutput().find(back), std::string::npos);
    kill(p.Pid(), sig);
    int status = 0;
    ASSERT_TRUE(p.WaitExit(10000, &status)) << sig;
    // The last restore must come after the set and the program must have left the alternate
    // screen, whichever signal ended it.
    size_t restored = p.RawOutput().rfind(back);
    EXPECT_NE(restored, std::string::npos) << "signal " << sig;
    EXPECT_GT(restored, p.RawOutput().find(set)) << "signal " << sig;
    EXPECT_FALSE(p.Screen().AltScreen()) << "signal " << sig;
  }
}

}  // namespace
}  // namespace kit
