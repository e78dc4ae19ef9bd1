// Erase and rename: names asked in a small window, the file looked up first, DOS
// failures told in words. Neither shows anything when it succeeds.
#pragma once

#include <string_view>

#include "app/app.hh"

namespace quorel {

// The text centred in red on white on a row of the current window, until messageTicks
// have passed or a key is pressed (the key stays for the next read).
void UtilityMessage(App& app, int row, std::string_view text);
void EraseFile(App& app);
void RenameFile(App& app);

}  // namespace quorel
