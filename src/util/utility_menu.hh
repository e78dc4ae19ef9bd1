// The utility menu: directory, viewer, erase, rename, help and the way back.
#pragma once

#include "app/app.hh"

namespace quorel {

struct UtilityItem {
  char key;
  int col, width;  // the label cells on row 11
  const char* description;
};

extern const UtilityItem kUtilityItems[6];

void UtilityMenu(App& app);

}  // namespace quorel
