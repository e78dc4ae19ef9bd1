// QUOREL from start-up to shut-down.
#pragma once

#include <string>
#include <vector>

#include "core/app.hh"

namespace quorel {

struct SavedDosScreen {
  std::vector<uint8_t> image;
  int col = 1, row = 1;
};

// Start-up: returns after the title screen; a fault in the screen-image file ends the program.
void StartUp(App& app, const std::vector<std::string>& args, SavedDosScreen& dos);
void ShutDown(App& app, const SavedDosScreen& dos);
// The whole run: start-up, main menu until quit, shut-down.
void RunQuorel(App& app, const std::vector<std::string>& args);

}  // namespace quorel
