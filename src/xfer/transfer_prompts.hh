// What the user touches of XMODEM in terminal mode: the line check, the send and receive
// prompts (Alt-S, Alt-R) and the preparation of the transfer parameters from the set-up.
#pragma once

#include "app/app.hh"

namespace quorel {

// True when the line is 8 data bits, no parity, 1 stop bit; the parameters are then
// prepared. Otherwise explains in a window and waits for a key.
bool XmodemReady(App& app);
void SendFilePrompt(App& app);
void ReceiveFilePrompt(App& app);

}  // namespace quorel
