// Line parameters as termios settings, both ways: raw mode, the nine speeds, 5..8 data
// bits, 1 or 2 stop bits, parity none/even/odd/mark/space (CMSPAR), XON/XOFF and RTS/CTS.
// Framing and parity errors and breaks are marked by the driver (INPCK, PARMRK) so the
// port can report them; serial_marks undoes the marking.
#pragma once

#include <termios.h>

#include "kit/serial/serial.hh"

namespace kit {

// Puts t into raw mode with the given parameters; false (t unchanged) when a value has no
// termios form.
bool ToTermios(const LineParameters& p, termios* t);
// The parameters a termios holds; a speed outside the nine reads as 0.
LineParameters FromTermios(const termios& t);

}  // namespace kit
