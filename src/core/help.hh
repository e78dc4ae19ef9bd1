// Help pages from QUOREL.HLP: 76-character lines, 14 to a page.
#pragma once

#include <cstdint>

#include "app/app.hh"

namespace quorel {

constexpr int kHelpLineSize = 76;
constexpr int kHelpPageLines = 14;

void OpenHelp(App& app);
void ShowHelp(App& app, int32_t page);

}  // namespace quorel
