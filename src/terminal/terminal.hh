// Terminal mode: keys go to the line, received bytes go through the chosen
// emulation to the terminal area (rows 1..24), the capture log and the printer; row
// 25 is the status line. Alt-key commands work at any moment.
#pragma once

#include <string_view>

#include "app/app.hh"

namespace quorel {

// Runs terminal mode on the open port portNumber until Alt-X. Shows AccessDenied and returns
// at once when serial communication is disabled.
void RunTerminal(App& app);

// A one-row notice centred on row 12 for the given ticks or until a key (which stays queued).
void TerminalNotice(App& app, std::string_view text, int ticks);
// The cursor position around pop-up windows; restoring also selects the terminal area again.
void SaveCursor(App& app);
void RestoreCursor(App& app);

}  // namespace quorel
