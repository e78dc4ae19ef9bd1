// Terminal mode state that lives for the whole run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "terminal/cursor_pos.hh"
#include "terminal/history_state.hh"

namespace quorel {

struct TerminalState {
  bool localEcho = false;  // Alt-E toggles it; each entry sets it from terminalEcho when that is 0 or 1
  bool lfAfterCr = true;
  bool modemHalfDuplex = false;
  std::vector<uint8_t> terminalScreen;
  bool terminalFirstEntry = true;
  CursorPos terminalCursor;
  int32_t terminalStart = 0;
  CursorPos savedCursor;
  // QUOREL_EIGHT_BIT=1, read at each entry: received bytes keep bit 7, so CP437 art shows
  // as drawn. Seven-bit otherwise.
  bool eightBit = false;
  // Rows scrolled off the area, kept across visits; PgUp, PgDn and Home page through them.
  ScrollHistory history;
  HistoryView view;
};

}  // namespace quorel
