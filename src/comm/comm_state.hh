// Module state of the modem command layer and dialing.
#pragma once

#include <cstdint>

namespace quorel {

struct ModemState {
  bool PortReady = false;
  bool ModemResetDone = false;
  bool ModemSetupDone = false;
  int16_t RedialTotal = 0;
};

}  // namespace quorel
