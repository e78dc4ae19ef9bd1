// Calling a phonebook entry: the dial window, the modem's numeric call results, one more
// dial or an automatic redial, and the voice call that is turned into a data call by hand.
// The dial string comes ready from the phonebook (area code and long-distance 1 worked out).
#pragma once

#include <cstdint>
#include <string>

#include "app/app.hh"

namespace quorel {

// The retry counter of a call: 0 answered, > 0 retries still to make, -1 given up.
void DialEntry(App& app, int n, const std::string& dialString, int16_t& retries, bool allowSetup, bool voice);
void AwaitCallResult(App& app, int n, bool voice, int16_t& retries);
// True when the call connected; the line is then at the connect speed with the entry's framing.
bool PlaceDataCall(App& app, int n, const std::string& dialString);
// True when the user chose to send ATA or ATD after talking.
bool PlaceVoiceCall(App& app, int n, const std::string& dialString);

}  // namespace quorel
