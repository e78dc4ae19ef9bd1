#include "core/shutdown_hooks.hh"

#include "comm/disconnect.hh"
#include "kit/serial/serial.hh"

namespace quorel {

void LoadPhonebookAtStartUp(App&) {}

void HangUpAtShutDown(App& app) {
  if (app.modem.portReady && app.setup.autoDisconnect) DisconnectModem(app, false);
  app.kit.serial().ClosePort(app.setup.portNumber);
}

}  // namespace quorel
