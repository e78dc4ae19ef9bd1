/*
 * Follows terminal modes by running a program's output through a private libvterm parser whose
 * escape and CSI callbacks update one TerminalModes value, and turns such a value back into bytes.
 * The parser is created at 25 by 80 and its size never changes, since only the sequences are
 * looked at. Feed writes bytes in and Modes reads the result. ModeBytes always emits every mode,
 * so whatever the terminal had is overwritten.
 */
#include "kit/resident/terminal_modes.hh"

namespace kit::resident {

ModeTracker::ModeTracker() {
  vt_ = vterm_new(25, 80);
  callbacks_.escape = &ModeTracker::OnEscape;
  callbacks_.csi = &ModeTracker::OnCsi;
  vterm_parser_set_callbacks(vt_, &callbacks_, this);
}

ModeTracker::~ModeTracker() { vterm_free(vt_); }

int ModeTracker::OnEscape(const char* bytes, size_t len, void* user) {
  auto* self = static_cast<ModeTracker*>(user);
  // Escapes with intermediate bytes are passed over; only the three single-character ones change
  // anything.
  if (len != 1) return 1;
  switch (bytes[0]) {
    case '=': self->modes_.appKeypad = true; break;
    case '>': self->modes_.appKeypad = false; break;
    case 'c': self->modes_ = TerminalModes{}; break;  // full reset
    default: break;
  }
  return 1;
}

int ModeTracker::OnCsi(const char* leader, const long args[], int argcount, const char* intermed, char command,
                       void* user) {
  auto* self = static_cast<ModeTracker*>(user);
  TerminalModes& m = self->modes_;
  bool priv = leader && leader[0] == '?';
  bool plain = (!leader || !leader[0]) && (!intermed || !intermed[0]);
  if (intermed && intermed[0] == '!' && command == 'p' && !leader[0]) {  // soft reset
    m = TerminalModes{};
    return 1;
  }
  if (command == 'h' || command == 'l') {
    bool on = command == 'h';
    for (int i = 0; i < argcount; ++i) {
      long a = CSI_ARG(args[i]);
      if (priv && a == 1) m.appCursor = on;
      if (priv && a == 7) m.autowrap = on;
      if (!priv && plain && a == 4) m.insert = on;
    }
  } else if (command == 'r' && plain) {
    long top = argcount > 0 ? CSI_ARG_OR(args[0], 1) : 1;
    long bottom = argcount > 1 ? CSI_ARG_OR(args[1], 0) : 0;
    // Example: ESC [ r gives top 1, bottom 0, so both become 0 (whole screen); ESC [ 5 ; 20 r
    // gives 5 and 20; ESC [ 5 r gives 5 and 0, open to the last row; ESC [ 1 ; 24 r keeps 1 and
    // 24.
    m.scrollTop = top <= 1 && bottom == 0 ? 0 : int(top);
    m.scrollBottom = m.scrollTop == 0 ? 0 : int(bottom);
  }
  return 1;
}

std::string ModeBytes(const TerminalModes& m) {
  std::string out;
  out += m.appCursor ? "\x1b[?1h" : "\x1b[?1l";
  out += m.appKeypad ? "\x1b=" : "\x1b>";
  out += m.autowrap ? "\x1b[?7h" : "\x1b[?7l";
  out += m.insert ? "\x1b[4h" : "\x1b[4l";
  if (m.scrollTop > 0)
    out += "\x1b[" + std::to_string(m.scrollTop) + ";" + (m.scrollBottom > 0 ? std::to_string(m.scrollBottom) : "") + "r";
  else
    out += "\x1b[r";
  return out;
}

}  // namespace kit::resident
