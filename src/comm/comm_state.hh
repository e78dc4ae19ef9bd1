// Module state of the modem command layer and dialing.
#pragma once

#include <cstdint>

namespace quorel {

struct ModemState {
  bool portReady = false;
  bool modemResetDone = false;
  bool modemSetupDone = false;
  int16_t redialTotal = 0;
};

}  // namespace quorel
