// Start-up and shut-down steps that belong to other subsystems.
#pragma once

#include "app/app.hh"

namespace quorel {

void LoadPhonebookAtStartUp(App& app);
// Hangs up when the port was opened and autoDisconnect is on, then closes the port.
void HangUpAtShutDown(App& app);

}  // namespace quorel
