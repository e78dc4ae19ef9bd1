// The master password menu. A correct password unlocks NEW-PASSWORD and TOGGLE-SERIAL until
// the menu is left; the switch it guards (serialEnabled) is what the phonebook and terminal
// mode look at before they start. Six wrong passwords in a row end the program.
#pragma once

#include <cstdint>

#include "app/app.hh"

namespace quorel {

struct PasswordVisit {
  bool passwordAccepted = false;
  bool settingsChanged = false;
  int16_t failedAttempts = 0;
};

void PasswordMenu(App& app);

// The entries, as the menu runs them.
void PasswordCheck(App& app, PasswordVisit& v);
void NewPassword(App& app, PasswordVisit& v);
void ToggleSerial(App& app, PasswordVisit& v);

}  // namespace quorel
