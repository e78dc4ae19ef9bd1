#include "core/entries.hh"

#include "comm/disconnect.hh"
#include "comm/modem.hh"
#include "core/help.hh"
#include "phonebook/phonebook_screen.hh"
#include "terminal/terminal.hh"

namespace quorel {

void RunPhonebookEntry(App& app) { PhonebookScreen(app, PhonebookServices{RunTerminal, ShowHelp}); }
void RunSerialPortEntry(App&) {}
void RunModemSetupEntry(App&) {}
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
