/*
 * Hangs up the modem and shows its progress either in a one-line window or on the bottom status
 * line, restoring the cursor state afterwards. When the port is not yet marked ready, it is opened
 * and given the set-up's line settings first.
 */
#include "comm/disconnect.hh"

#include "comm/modem.hh"
#include "screen/helpers.hh"
#include "screen/text.hh"

namespace quorel {

void DisconnectModem(App& app, bool showWindow) {
  PushCursorState(app);
  CursorOff(app);
  if (!app.modem.portReady) {
    app.modem.portReady = OpenPortForUse(app);
    ApplyLineSettings(app, 0);
  }
  kit::WindowId w = -1;
  if (showWindow) {
    w = OpenWindow(app, 21, 13, 59, 13, 14, 0, kDoubleBorder, 4, 0);
    WriteInWindow(app, 1, 1, " Disconnecting Modem. Please Standby ! ", 14, 0);
  } else {
    // Status-line form: reverse video across row 25, later replaced by the disconnected status
    // whatever HangUpModem returned.
    WriteAt(app, 25, 1, text::Centre(" Disconnecting Modem. Please Standby ! ", 80), 0, 7);
  }
  bool ok = HangUpModem(app);
  if (showWindow) {
    WriteInWindow(app, 1, 1, ok ? "        < Modem Disconnected >         " : "       < Modem Does NOT Respond >      ",
                  14, 0);
    WaitTicksOrKey(app, 18);
    CloseWindow(app, w);
  } else {
    WriteAt(app, 25, 1, text::Centre("STATUS: Modem Line Disconnected", 78), 0, 7);
  }
  PopCursorState(app);
}

}  // namespace quorel
