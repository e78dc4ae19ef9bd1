#include "core/shutdown_hooks.hh"

namespace quorel {

void LoadPhonebookAtStartUp(App&) {}
void HangUpAtShutDown(App&) {}

}  // namespace quorel
