// State of the screen-control parser, shared by the ANSI and VT100 emulations: a
// sequence begun under one emulation continues under the other. It lives for the
// whole run, across visits to terminal mode.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/cursor_pos.hh"

namespace quorel {

struct CellColours {
  uint8_t fg = 0, bg = 0;
};

enum EscState : int16_t { kEscGround = 0, kEscAfterEsc = 1, kEscInSequence = 2 };

struct EmulationState {
  int16_t escState = kEscGround;
  // Parameters and final letter after ESC [; emptied only by an ESC in the ground state.
  std::string escBuffer;
  CursorPos savedCursorPos;      // ANSI s, VT100 ESC 7
  CellColours savedCellColours;  // VT100 ESC 7: the cell under the cursor
};

constexpr size_t kEscBufferMax = 255;

}  // namespace quorel
