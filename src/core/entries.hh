// What each main-menu entry runs. Entries whose subsystem is not part of the program
// yet return at once.
#pragma once

#include "app/app.hh"

namespace quorel {

void RunPhonebookEntry(App& app);
void RunSerialPortEntry(App& app);
void RunModemSetupEntry(App& app);
void RunFileOptionsEntry(App& app);
void RunTerminalEntry(App& app);
void RunDisconnectEntry(App& app);
void RunGlobalOptionsEntry(App& app);
void RunUtilityEntry(App& app);
void RunPasswordEntry(App& app);

}  // namespace quorel
