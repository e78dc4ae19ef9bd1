// The bytes that put a terminal back into the state a libvterm screen holds: the
// right buffer (main or alternate), every cell's characters (wide and combining ones
// too), colours (16, 256 and RGB) and attributes, then the program's pen and the cursor's
// position, shape, blinking and visibility. Written for a terminal that may show anything at all
// (a pop-up has just drawn over it) and whose pen is unknown.
#pragma once

#include <vterm.h>

#include <string>

#include "kit/resident/terminal_modes.hh"

namespace kit::resident {

struct CursorLook {
  bool visible = true;
  bool blink = true;
  int shape = 0;             // VTERM_PROP_CURSORSHAPE_*; 0: never set, the terminal's default
  bool shapeSet = false;     // a shape or blink was asked for, so it is written back
};

struct ScreenLook {
  bool altScreen = false;
  VTermPos mainCursor{0, 0};  // where the cursor was on the main screen when the alternate one came
  VTermPos cursor{0, 0};
  CursorLook cursorLook;
  VTermScreenCell pen{};      // the colours and attributes the program writes with next
  TerminalModes modes;
};

// The state's current pen, as a cell would carry it.
VTermScreenCell PenOf(const VTermState* state);

std::string Repaint(VTermScreen* screen, int rows, int cols, const ScreenLook& look);

// Only the modes, the pen and the cursor: for a terminal whose cells are right already.
std::string RestoreModesPenAndCursor(const ScreenLook& look);

}  // namespace kit::resident
