// End-to-end test harness: a program on a pseudo-terminal, its output kept in a
// libvterm screen that tests read back like a user would.
//
//   testing_support::PtyScreen p;
//   ASSERT_TRUE(p.Start({BuildDir() + "/quorel"}, {"QUOREL_HOME=" + ShareDir()}, dir.path()));
//   ASSERT_TRUE(p.WaitForText("MAIN MENU", 10000)) << p.Text();
//   p.SendKeys("\x1b");            // Esc (the program sees it once no byte follows)
//   int status;
//   ASSERT_TRUE(p.WaitExit(5000, &status));
//
// The child runs on an 80x25 pty with TERM=xterm-256color and LANG=C.UTF-8 (LC_ALL,
// LC_CTYPE, LINES and COLUMNS removed); env entries "NAME=VALUE" add or replace a
// variable, "NAME" alone removes it. All waiting is poll()-based. Rows and columns
// are 1-based. quorel_start.hh brings quorel itself to its main menu quickly.
#pragma once

#include <sys/types.h>
#include <vterm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// What a terminal shows after being fed bytes: a libvterm screen with the
// alternate screen enabled. Replies the terminal would send back (cursor
// position reports, device attributes) go to onReply.
class VtScreen {
 public:
  VtScreen(int rows = 25, int cols = 80);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void Feed(const char* bytes, size_t n);
  void Feed(const std::string& bytes) { Feed(bytes.data(), bytes.size()); }
  void Resize(int rows, int cols);

  std::string Row(int row) const;              // UTF-8, every column (blanks included)
  std::string Text() const;                    // all rows, each ended by '\n'
  std::string Cell(int col, int row) const;    // the UTF-8 text of one cell
  // Colour of a cell: the palette index, -1 for the terminal's default, -2 for an RGB colour.
  int CellFg(int col, int row) const;
  int CellBg(int col, int row) const;
  bool CellBold(int col, int row) const;
  bool CellBlink(int col, int row) const;
  bool CellReverse(int col, int row) const;
  int CursorRow() const;
  int CursorCol() const;
  bool CursorVisible() const { return cursorVisible_; }
  bool CursorBlink() const { return cursorBlink_; }
  bool AltScreen() const { return altScreen_; }
  int Bells() const { return bells_; }

  std::function<void(const char*, size_t)> onReply;

 private:
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user);
  static int OnBell(void* user);
  static void OnOutput(const char* s, size_t len, void* user);
  VTermScreenCell CellAt(int col, int row) const;

  VTermScreenCallbacks callbacks_{};  // must outlive the terminal

  VTerm* vt_;
  VTermScreen* screen_;
  int rows_, cols_;
  bool cursorVisible_ = true;
  bool cursorBlink_ = false;
  bool altScreen_ = false;
  int bells_ = 0;
};

class PtyScreen {
 public:
  PtyScreen(int rows = 25, int cols = 80);
  // Ends a child that is still running (SIGTERM, then SIGKILL).
  ~PtyScreen();
  PtyScreen(const PtyScreen&) = delete;
  PtyScreen& operator=(const PtyScreen&) = delete;

  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
             const std::string& cwd = "");

  // Reads output until the screen shows text somewhere (or the row shows it), or time runs out.
  bool WaitForText(const std::string& text, int timeoutMs);
  bool WaitForRowText(int row, const std::string& text, int timeoutMs);
  // Reads output until done() holds or time runs out.
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
  // Reads whatever output comes within ms.
  void Drain(int ms);

  std::string Row(int row) const { return vt_.Row(row); }
  std::string Text() const { return vt_.Text(); }
  int CellFg(int col, int row) const { return vt_.CellFg(col, row); }
  int CellBg(int col, int row) const { return vt_.CellBg(col, row); }
  int CursorRow() const { return vt_.CursorRow(); }
  int CursorCol() const { return vt_.CursorCol(); }
  const VtScreen& Screen() const { return vt_; }

  bool SendKeys(const std::string& bytes);
  // Changes the pty's window size (the child gets SIGWINCH) and the screen's.
  void Resize(int rows, int cols);

  // Waits for the child to end, reading its output meanwhile. status as waitpid gives it.
  bool WaitExit(int timeoutMs, int* status);
  pid_t Pid() const { return pid_; }
  bool Running() const { return pid_ > 0 && !exited_; }
  // Every byte the program wrote, in order.
  const std::string& RawOutput() const { return raw_; }

 private:
  // One poll of up to timeoutMs on the pty (and the child's exit); false once nothing more can come.
  bool Pump(int timeoutMs);
  bool Reap(bool block);

  VtScreen vt_;
  int rows_, cols_;
  int master_ = -1;
  int pidFd_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool eof_ = false;
  int status_ = 0;
  std::string raw_;
};

}  // namespace testing_support
