// The guide's start as a resident copy ("/R") and its report of a copy already there.
#pragma once

#include "guide/guide.hh"

namespace guide {

// True when the first argument is exactly "/R" or "/r".
bool AsksResident(int argc, char** argv);
// Installs the resident copy, or says that one serves this terminal already; returns the
// program's exit code (the shell's, once the copy ends with it).
int StartResident(const GuideCheck& check);
// When a copy serves this terminal, says so (for a start without "/R") and returns true.
bool ReportResident();

}  // namespace guide
