#include "core/entries.hh"

#include "comm/disconnect.hh"
#include "comm/modem.hh"
#include "comm/modem_menu.hh"
#include "comm/port_menu.hh"
#include "terminal/terminal.hh"

namespace quorel {

void RunPhonebookEntry(App&) {}
void RunSerialPortEntry(App& app) { PortSettingsMenu(app); }
void RunModemSetupEntry(App& app) { ModemSetupMenu(app); }
void RunFileOptionsEntry(App&) {}

void RunTerminalEntry(App& app) {
  if (!OpenPortForUse(app)) return;  // it has said why
  app.modem.portReady = true;
  ApplyLineSettings(app, 0);
  if (!app.modem.modemSetupDone && app.setup.autoModemSetup) app.modem.modemSetupDone = SetupModem(app, 12, 30);
  RunTerminal(app);
}

void RunDisconnectEntry(App& app) { DisconnectModem(app, true); }

void RunGlobalOptionsEntry(App&) {}
void RunUtilityEntry(App&) {}
void RunPasswordEntry(App&) {}

}  // namespace quorel
