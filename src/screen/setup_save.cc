/*
 * Writes the set-up through app.saveSetup when one is set, and clears setupDirty whether or not a
 * writer was set.
 */
#include "screen/setup_save.hh"

namespace quorel {

void SaveSetupNow(App& app) {
  if (app.saveSetup) app.saveSetup(app);
  app.setupDirty = false;
}

}  // namespace quorel
