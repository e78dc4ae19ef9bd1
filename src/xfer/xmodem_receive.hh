// The XMODEM receiver: asks the sender to start (NAK, or "C" for the CRC kinds), takes
// the file block by block into a new file, acknowledging good blocks and rejecting bad
// ones, and reports in the terminal area. Every data byte of every good block is kept,
// padding included.
#pragma once

#include <cstdint>
#include <string>

#include "app/app.hh"
#include "xfer/xfer_state.hh"

namespace quorel {

// Returns a result code (xfer/xmodem.hh). counter: the blocks started.
int XmodemReceive(App& app, const std::string& name, XmodemParams& p, uint16_t& counter);
// The report's text after "ERROR: " for a receiver's result.
std::string ReceiveErrorText(int result);

}  // namespace quorel
