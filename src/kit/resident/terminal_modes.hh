// The terminal modes a program sets for itself that a pop-up's terminal library resets
// on its way in and out: cursor and keypad keys in application mode, auto-wrap, insert
// mode and the scrolling region. ModeTracker follows them in a program's output with
// libvterm's parser (a state machine of its own; only the sequences are looked at) so
// that they can be put back afterwards.
#pragma once

#include <vterm.h>

#include <cstddef>
#include <string>

namespace kit::resident {

struct TerminalModes {
  bool appCursor = false;  // DECCKM
  bool appKeypad = false;  // DECKPAM
  bool autowrap = true;    // DECAWM
  bool insert = false;     // IRM
  int scrollTop = 0;       // DECSTBM, 1-based; 0 for the whole screen
  int scrollBottom = 0;
  bool operator==(const TerminalModes&) const = default;
};

class ModeTracker {
 public:
  ModeTracker();
  ~ModeTracker();
  ModeTracker(const ModeTracker&) = delete;
  ModeTracker& operator=(const ModeTracker&) = delete;

  void Feed(const char* bytes, size_t n) { vterm_input_write(vt_, bytes, n); }
  // A new size takes the scrolling region back to the whole screen.
  void Resize() { modes_.scrollTop = modes_.scrollBottom = 0; }
  const TerminalModes& Modes() const { return modes_; }

 private:
  static int OnEscape(const char* bytes, size_t len, void* user);
  static int OnCsi(const char* leader, const long args[], int argcount, const char* intermed, char command,
                   void* user);

  VTermParserCallbacks callbacks_{};  // must outlive the parser
  VTerm* vt_;
  TerminalModes modes_;
};

// The bytes that set every mode (the scrolling region last: it moves the cursor home).
std::string ModeBytes(const TerminalModes& m);

}  // namespace kit::resident
