// The user's guide: what a program needs to run it. CheckGuideFile finds and checks the
// guide file once at start; GuideRun is one whole use of the guide on a kit (title,
// menu, viewer, printing), the same for a stand-alone run and for each pop-up;
// PopUpGuide wraps it so the screen and cursor come back as they were.
#pragma once

#include <string>
#include <vector>

#include "kit/kit.hh"

namespace guide {

constexpr const char* kGuideFileName = "KESTRINL.HLP";

struct GuideCheck {
  bool usable = false;
  std::string path;                 // GuidePath: fixed for the life of the program
  std::vector<std::string> lines;   // what to write on the ordinary output when not usable
};

// Looks the guide file up where the data files are (current directory, $QUOREL_HOME, the
// share folder) and checks that it opens, that record 0 reads and that it is not the
// compressed form. Never touches the terminal.
GuideCheck CheckGuideFile();

struct GuideOptions {
  std::string path;                 // GuidePath from CheckGuideFile
  bool poppedUp = false;            // runs as a pop-up over another program
  bool residentPresent = false;     // a resident copy of the guide exists
};

// One whole use of the guide. Returns when the user leaves it (or at once when the guide
// file cannot be opened). kit::ProgramEnd passes through.
void GuideRun(kit::Kit& k, const GuideOptions& options);

// GuideRun with the whole screen and the cursor (position, shape, visibility) saved
// before and put back after.
void PopUpGuide(kit::Kit& k, const GuideOptions& options);

}  // namespace guide
