// The keys of terminal mode: Alt-key commands, the help window, and what is sent.
#pragma once

#include <cstdint>

#include "app/app.hh"

namespace quorel {

struct SessionKey {
  uint8_t ch = 0;      // the character, or the scan code of an extended key
  uint16_t code = 0;   // the key code: Alt-A..Alt-Z are 128..153; 0 for a key without one
  bool extended = false;
};

SessionKey ReadSessionKey(App& app);
// Acts on one key; false when it was Alt-X.
bool DispatchTerminalKey(App& app, const SessionKey& k);

}  // namespace quorel
