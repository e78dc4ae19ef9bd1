/*
 * Rewrites the two flags on row 25: serial at column 24, and call answering at column 63, which
 * shows as enabled when ringsToAnswer is not zero.
 */
#include "screen/status_line.hh"

#include "screen/helpers.hh"

namespace quorel {

void RefreshStatusLine(App& app) {
  WriteAt(app, 25, 24, app.setup.serialEnabled ? " ENABLED  " : " DISABLED ", 0, 0);
  WriteAt(app, 25, 63, app.setup.ringsToAnswer != 0 ? " ENABLED  " : " DISABLED ", 0, 0);
}

}  // namespace quorel
