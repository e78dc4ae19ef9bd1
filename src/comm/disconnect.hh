// Hanging the line up from the main menu, between redials, from the terminal and at exit.
#pragma once

#include "app/app.hh"

namespace quorel {

// Opens the port first if needed, hangs up, and says so in a window on row 13 or on the
// status line.
void DisconnectModem(App& app, bool showWindow);

}  // namespace quorel
