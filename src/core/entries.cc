/*
 * Maps main-menu entries to the screens and actions they start. Only the terminal entry does work
 * of its own: it refuses when serial use is disabled and opens the port. It then applies the
 * set-up's line settings and, with automatic set-up on, runs the modem set-up unless it has
 * already succeeded, before starting the terminal.
 */
#include "core/entries.hh"

#include "comm/disconnect.hh"
#include "comm/modem.hh"
#include "comm/modem_menu.hh"
#include "comm/port_menu.hh"
#include "options/global_options.hh"
#include "options/password.hh"
#include "phonebook/phonebook_screen.hh"
#include "screen/helpers.hh"
#include "terminal/terminal.hh"
#include "util/utility_menu.hh"
#include "xfer/transfer_options.hh"

namespace quorel {

// The phonebook gets RunTerminal so that it can enter the terminal after a call.
void RunPhonebookEntry(App& app) { PhonebookScreen(app, PhonebookServices{RunTerminal}); }
void RunSerialPortEntry(App& app) { PortSettingsMenu(app); }
void RunModemSetupEntry(App& app) { ModemSetupMenu(app); }
void RunFileOptionsEntry(App& app) { TransferOptionsMenu(app); }

void RunTerminalEntry(App& app) {
  if (!app.setup.serialEnabled) {
    AccessDenied(app);
    return;
  }
  if (!OpenPortForUse(app)) return;  // it has said why
  app.modem.portReady = true;
  ApplyLineSettings(app, 0);
  // A failed set-up leaves the flag false, so the next terminal entry tries again.
  if (!app.modem.modemSetupDone && app.setup.autoModemSetup) app.modem.modemSetupDone = SetupModem(app, 12, 30);
  RunTerminal(app);
}

void RunDisconnectEntry(App& app) { DisconnectModem(app, true); }

void RunGlobalOptionsEntry(App& app) { GlobalOptionsMenu(app); }
void RunUtilityEntry(App& app) { UtilityMenu(app); }
void RunPasswordEntry(App& app) { PasswordMenu(app); }

}  // namespace quorel
