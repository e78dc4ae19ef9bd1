// The main menu: eleven entries on screen image 1, a selection bar, a description
// line, the status line and the running clock.
#pragma once

#include <cstdint>
#include <vector>

#include "app/app.hh"

namespace quorel {

struct MenuEntry {
  int row, col, length;
  char key;
  const char* description;
};

extern const MenuEntry kMainMenuEntries[11];

struct MainMenuState {
  int selected = 1;
  bool highlighted = false;
  std::vector<uint8_t> underBar;
  bool quit = false;
};

void RunMainMenu(App& app);
void SelectMenuEntry(App& app, MainMenuState& m, int n);
// The quit question; true when answered with Y.
bool QuitConfirmation(App& app);

}  // namespace quorel
