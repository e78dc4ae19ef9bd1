// The modem setup menu: the modem fields of the set-up. When a value that goes into the
// modem's set-up string was touched, leaving sends the string to the modem at once.
#pragma once

#include <vector>

#include "app/app.hh"

namespace quorel {

void ModemSetupMenu(App& app);

// Help lines of item 1..12 (line k at index k - 1).
const std::vector<const char*>& ModemMenuHelp(int item);

}  // namespace quorel
