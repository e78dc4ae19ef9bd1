// The file-transfer options screen (the main menu's FILE entry): the XMODEM variant and
// the retry limit, changed with Space, "+" and "-", saved when the screen is left.
#pragma once

#include "app/app.hh"

namespace quorel {

void TransferOptionsMenu(App& app);

}  // namespace quorel
