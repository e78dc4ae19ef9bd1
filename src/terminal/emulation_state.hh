// State of the screen-control parser, shared by the ANSI and VT100 emulations: a
// sequence begun under one emulation continues under the other. It lives for the
// whole run, across visits to terminal mode.
#pragma once

#include <cstdint>
#include <string>

namespace quorel {

enum EscState : int16_t { kEscGround = 0, kEscAfterEsc = 1, kEscInSequence = 2 };

struct EmulationState {
  int16_t escState = kEscGround;
  // Parameters and final letter after ESC [; emptied only by an ESC in the ground state.
  std::string escBuffer;
  uint8_t savedCol = 1, savedRow = 1;     // ANSI s, VT100 ESC 7
  uint8_t savedFg = 0, savedBg = 0;       // VT100 ESC 7: the cell under the cursor
};

constexpr size_t kEscBufferMax = 255;

}  // namespace quorel
