// State of the screen helpers: colour scheme, screen and cursor stacks, tone settings.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kit/screen/screen.hh"

namespace quorel {

// Foreground and background colour numbers; attr() packs the pair into the kit's attribute byte.
struct Colours {
  uint8_t fg = 7, bg = 0;
  uint8_t attr() const { return kit::Attr(fg, bg); }
};

struct ColourScheme {
  Colours fieldColours{0, 7};
  Colours editColours{14, 1};
  Colours highlightColours{0, 15};
  Colours messageColours{4, 15};
  Colours panelColours{0, 7};
  Colours terminalColours{14, 0};
};

struct CursorStateEntry {
  bool visible = false;
  kit::CursorShape shape;
  uint8_t fg = 0, bg = 0;
};

struct ScreenState {
  ColourScheme colours;
  int messageRow = 25;
  int messageTicks = 72;
  std::vector<std::vector<uint8_t>> screenStack;
  // The stack has 16 fixed slots; cursorDepth counts how many of them are in use.
  std::array<CursorStateEntry, 16> cursorStack{};
  int cursorDepth = 0;
  int tonePitch = 4200;
  int toneStepMs = 40;
};

}  // namespace quorel
