// The status line of the main menu, shown also by the password menu: whether serial
// communication is enabled and whether the modem answers calls.
#pragma once

#include "app/app.hh"

namespace quorel {

void RefreshStatusLine(App& app);

}  // namespace quorel
