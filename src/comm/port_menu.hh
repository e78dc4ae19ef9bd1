// The serial port settings menu: the line and terminal fields of the set-up, and the I/O
// address of ports 3 and 4. Nothing reaches the port here; the next call or terminal session
// applies the new line settings.
#pragma once

#include <vector>

#include "app/app.hh"

namespace quorel {

void PortSettingsMenu(App& app);
// Shows the address of port 3 or 4; F1 lets the user type a new one in hexadecimal.
void PortAddressWindow(App& app, int port);

// Help lines of item 1..10 (line k at index k - 1).
const std::vector<const char*>& PortMenuHelp(int item);

}  // namespace quorel
