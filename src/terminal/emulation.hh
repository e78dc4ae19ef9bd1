// Screen control from the remote system: TTY (nothing interpreted), ANSI and VT100.
// One parser serves both escape emulations; its state is app.emulation. The parser
// acts only on the terminal area through the screen writer; the bytes it has to
// send back (the cursor position report) are appended to `reply` for the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/app.hh"

namespace quorel {

enum Emulation : int16_t { kEmulationTTY = 0, kEmulationANSI = 1, kEmulationVT100 = 2 };

void EmulateANSI(App& app, uint8_t c, std::string& reply);
void EmulateVT100(App& app, uint8_t c, std::string& reply);
// The emulation chosen by emulationIndex; any value but ANSI and VT100 is TTY.
void Emulate(App& app, int emulationIndex, uint8_t c, std::string& reply);

// A completed sequence: its last character selects the action.
void ExecuteAnsi(App& app, std::string_view seq, std::string& reply);
void ExecuteVT100(App& app, std::string_view seq, std::string& reply);

// The parameter of a sequence: all its decimal digits read as one number; a number
// that does not fit 16 bits gives 0.
int SequenceNumber(std::string_view seq);

}  // namespace quorel
