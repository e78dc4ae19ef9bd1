#include "core/entries.hh"

namespace quorel {

void RunPhonebookEntry(App&) {}
void RunSerialPortEntry(App&) {}
void RunModemSetupEntry(App&) {}
void RunFileOptionsEntry(App&) {}
void RunTerminalEntry(App&) {}
void RunDisconnectEntry(App&) {}
void RunGlobalOptionsEntry(App&) {}
void RunUtilityEntry(App&) {}
void RunPasswordEntry(App&) {}

}  // namespace quorel
