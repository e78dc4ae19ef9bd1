// The modem command layer: opens the configured port, applies line settings, sends AT
// commands one character at a time paced by their echo, reads the modem's one-character
// numeric results with tick time-outs, and resets, sets up and hangs up the modem. Every
// wait counts ticks of the host clock; a wait for a character ends as soon as one is there.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/app.hh"

namespace quorel {

constexpr int kReceiveBufferSize = 1000;
constexpr int kTransmitBufferSize = 256;

struct ModemChar {
  bool got = false;
  uint8_t ch = 0;
};

// Opens port portNumber; shows an alert and returns false when it cannot be opened.
bool OpenPortForUse(App& app);
// n = 0: the set-up's line; n > 0: phonebook entry n; n < 0: entry -n at the speed already in
// lineSettings. Flow control always from the set-up.
void ApplyLineSettings(App& app, int n);

ModemChar ReadModemChar(App& app);
// Up to `ticks` passes of one tick each; Esc ends it at once (then nothing is got) and other
// keys pressed meanwhile are dropped.
ModemChar WaitModemChar(App& app, int ticks);
void AwaitEcho(App& app);
bool WaitQuietLine(App& app);
void SendCommand(App& app, std::string_view text);

bool ResetModem(App& app, bool askUser, int row, int col);
bool SelectNumericResults(App& app);
bool SetupModem(App& app, int row, int col);
bool EscapeToCommandMode(App& app);
// True when "ATH" is answered with OK, in numbers or in words.
bool HangUpModem(App& app);

}  // namespace quorel
