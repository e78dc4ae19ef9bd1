// Capture log and printer echo state; lives for the whole run, so an open log keeps
// logging across visits to terminal mode.
#pragma once

#include <memory>
#include <string>

#include "kit/files/dosfs.hh"
#include "kit/printer/printer.hh"

namespace quorel {

struct CaptureState {
  bool logOpen = false;
  kit::dos::File log;
  std::string logPending;       // written out at every pass of the terminal loop
  bool printerEcho = false;
  int printerDevice = 1;        // LPT1 at start-up
  std::unique_ptr<kit::Printer> printer;
};

}  // namespace quorel
