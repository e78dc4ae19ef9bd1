// QUOREL from start-up to shut-down.
#pragma once

#include <string>
#include <vector>

#include "app/app.hh"

namespace quorel {

struct SavedDosScreen {
  std::vector<uint8_t> image;
  int col = 1, row = 1;
};

// Hands the core's set-up save and the built-in modem to the layers below, which cannot
// reach them directly. RunQuorel does this first; tests that skip RunQuorel call it.
void ConnectServices(App& app);
// Start-up: returns after the title screen; a fault in the screen-image file ends the program.
void StartUp(App& app, const std::vector<std::string>& args, SavedDosScreen& dos);
void ShutDown(App& app, const SavedDosScreen& dos);
// The whole run: start-up, main menu until quit, shut-down. A termination signal unwinds
// from wherever the program waits into the same shut-down; a fatal error at start-up
// ends it without one. Returns when the program is to end (always with exit code 0).
void RunQuorel(App& app, const std::vector<std::string>& args);

}  // namespace quorel
