// The screen model drawn on a real terminal with ncursesw.
//
// Open() takes the terminal over: raw mode (Ctrl-C, Ctrl-S, Ctrl-Z are keys), no
// echo, no CR translation, the alternate screen. ncurses' own key decoding stays off
// (keypad off, no typeahead checks): the host reads the bytes and KeyDecoder turns
// them into keys. Glyphs and colours follow colour_map.hh; the locale must be set
// before Open().
//
// Present() draws only the cells that changed since the last call and moves the
// cursor, in one doupdate(). A terminal smaller than 80x25 shows a notice instead
// until Resize() reports a size that fits. Close() (also run by the destructor)
// leaves the alternate screen and puts the terminal modes back exactly as they were.
//
// So that Alt-letters arrive as ESC + letter rather than as accented characters, Open()
// saves xterm's "meta sends escape" and "alt sends escape" modes (1036, 1039) and sets
// them; Close() and LeaveBytes() put the saved values back. Terminals that do not know
// the modes ignore them.
#pragma once

#include <termios.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kit/display/colour_map.hh"
#include "kit/display/display.hh"
#include "kit/screen/screen.hh"

struct screen;  // ncurses' SCREEN

namespace kit {

class CursesDisplay : public Display {
 public:
  // termType null: $TERM. Null with a message when the terminal cannot be used.
  static std::unique_ptr<CursesDisplay> Open(FILE* in, FILE* out, const char* termType, std::string* error);
  ~CursesDisplay() override;
  CursesDisplay(const CursesDisplay&) = delete;
  CursesDisplay& operator=(const CursesDisplay&) = delete;

  void Present(const TextScreen& screen) override;
  // The window size may have changed: read it again and redraw everything at the next Present.
  void Resize();
  void Bell();
  void Close();

  bool Utf8() const { return utf8_; }
  ColourDepth Depth() const { return depth_; }
  bool FitsScreen() const;
  int OutputFd() const { return outFd_; }
  const termios& OriginalModes() const { return original_; }
  // What a crashing program writes to leave full-screen mode (attributes off, cursor on,
  // main screen back).
  const std::string& LeaveBytes() const { return leaveBytes_; }

  static constexpr const char* kEnlargeNotice = "Please enlarge the terminal to 80x25";
  static constexpr const char* kAltModesOn = "\x1b[?1036;1039s\x1b[?1036h\x1b[?1039h";
  static constexpr const char* kAltModesBack = "\x1b[?1036;1039r";

 private:
  CursesDisplay() = default;
  bool Start(FILE* in, FILE* out, const char* termType, std::string* error);
  void PrepareGlyphs();
  void DrawRun(int row, int col, int n, const Cell* cells);
  void DrawNotice();
  bool PlaceCursor(const TextScreen& screen);  // true when the cursor changed
  struct Look;
  const Look& LookOf(uint8_t attr);

  ::screen* sp_ = nullptr;
  int outFd_ = -1;
  termios original_{};
  bool closed_ = true;
  bool utf8_ = false;
  ColourDepth depth_ = ColourDepth::kNone;
  std::string leaveBytes_;
  std::vector<Glyph> glyphs_;
  std::vector<std::unique_ptr<Look>> looks_;   // by attribute, made when first needed
  std::vector<Cell> shown_;                    // what the terminal shows now
  bool redrawAll_ = true;
  bool noticeShown_ = false;
  uint64_t shownGeneration_ = 0;
  int cursorMode_ = -1;                        // last curs_set value
};

}  // namespace kit
