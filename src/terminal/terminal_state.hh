// Terminal mode state that lives for the whole run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorel {

struct TerminalState {
  bool localEcho = true;
  bool lfAfterCr = true;
  bool modemHalfDuplex = false;
  std::vector<uint8_t> terminalScreen;
  bool terminalFirstEntry = true;
  int terminalCursorCol = 1, terminalCursorRow = 1;
  int32_t terminalStart = 0;
  int savedCursorCol = 1, savedCursorRow = 1;
};

}  // namespace quorel
