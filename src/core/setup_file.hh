// QUOREL.DAT: the set-up record between runs.
#pragma once

#include "app/app.hh"

namespace quorel {

void LoadSetup(App& app);
void SaveSetup(App& app);
// Defaults, then save, then setupDirty cleared.
void AssignDefaults(App& app);

}  // namespace quorel
