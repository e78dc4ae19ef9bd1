// Leaving a screen that changed the set-up: QUOREL.DAT is written at once.
#pragma once

#include "app/app.hh"

namespace quorel {

// Writes the set-up through the core's writer (none in some tests) and counts it as saved.
void SaveSetupNow(App& app);

}  // namespace quorel
