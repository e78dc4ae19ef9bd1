// The global options menu: printer port, auto-disconnect, screen-saver delay (whole minutes
// on screen, seconds in the set-up), local area code and the long-distance "1".
#pragma once

#include "app/app.hh"

namespace quorel {

void GlobalOptionsMenu(App& app);

// The help panel of line 1..6: fifteen lines and the two instruction lines of rows 20 and 21.
struct OptionsHelp {
  const char* lines[15];
  const char* row20;
  const char* row21;
};
const OptionsHelp& GlobalOptionsHelp(int line);

}  // namespace quorel
