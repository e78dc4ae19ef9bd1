// The XMODEM sender: waits for the receiver's start request, sends the file block by
// block (the last one filled up with 0x00), each until it is acknowledged or the retries
// are used up, ends with EOT, and reports in the terminal area.
#pragma once

#include <cstdint>
#include <string>

#include "app/app.hh"
#include "xfer/xfer_state.hh"

namespace quorel {

// Returns a result code (xfer/xmodem.hh). counter: the data blocks sent (see the report).
int XmodemSend(App& app, const std::string& name, XmodemParams& p, uint16_t& counter);
// The report's text after "ERROR: " for a sender's result.
std::string SendErrorText(int result);

}  // namespace quorel
