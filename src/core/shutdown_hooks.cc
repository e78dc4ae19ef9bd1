/*
 * Passes start-up and shut-down steps on to the phonebook and modem layers. The port is closed
 * whether or not a hang-up ran.
 */
#include "core/shutdown_hooks.hh"

#include "comm/disconnect.hh"
#include "kit/serial/serial.hh"
#include "phonebook/phonebook_store.hh"

namespace quorel {

void LoadPhonebookAtStartUp(App& app) { LoadPhonebook(app); }

void HangUpAtShutDown(App& app) {
  if (app.modem.portReady && app.setup.autoDisconnect) DisconnectModem(app, false);
  app.kit.serial().ClosePort(app.setup.portNumber);
}

}  // namespace quorel
