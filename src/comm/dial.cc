/*
 * Places a call to a phonebook entry inside a dial window and shows the modem's one-character
 * numeric result there. DialEntry opens the window, readies the port and modem, then loops: it
 * sends the dial command and lets AwaitCallResult read the answer. Both share the retries counter:
 * 0 means connected, above 0 means redials still to make, and -1 means given up. PlaceDataCall and
 * PlaceVoiceCall wrap DialEntry and close the file-level dialWindow it opened, whichever way it
 * returned. A voice call is hung up after talking, and ATA or ATD can then be sent by hand.
 */
#include "comm/dial.hh"

#include "comm/disconnect.hh"
#include "comm/modem.hh"
#include "kit/log/log.hh"
#include "kit/serial/serial.hh"
#include "screen/helpers.hh"
#include "screen/keys.hh"
#include "screen/text.hh"

namespace quorel {

namespace {

// The dial window: columns 20..60, rows 13..20 of the screen.
constexpr int kWidth = 41;
// Ticks to wait for the call result. Pulse dialing (dialMethod 1) adds kPulseExtraTicks to either
// wait, so a pulse data call waits 540 + 160 = 700 ticks.
constexpr int kDataWaitTicks = 540, kVoiceWaitTicks = 100, kPulseExtraTicks = 160;
// Set by DialEntry and closed and set back to -1 by the Place function that called it.
kit::WindowId dialWindow = -1;

void Reverse(App& app, int row, const std::string& s) { WriteInWindow(app, row, 1, text::Centre(s, kWidth), 0, 7); }
void Centred(App& app, int row, const std::string& s, int fg) {
  WriteInWindow(app, row, 1, text::Centre(s, kWidth), fg, 0);
}
void BlankRow(App& app, int row) { WriteInWindow(app, row, 1, std::string(kWidth, ' '), 14, 0); }

// The dial window's text for a failed call, by the modem's first character.
const char* FailureText(uint8_t code) {
  switch (code) {
    case '3': return "No Carrier.";
    case '6': return "No Dial Tone.";
    case '7': return "Phone Is Busy.";
    default: return " Modem Error.";
  }
}

// Asks whether to dial again: Y once more, A a number of times, anything else gives up.
void AskRedial(App& app, int16_t& retries) {
  WarningTone(app);
  WriteInWindow(app, 6, 8, "Press \"Y\" to Dial Again", 14, 0);
  WriteInWindow(app, 7, 8, "Press \"A\" For AUTO-REDIAL ", 14, 0);
  Reverse(app, 8, "Press Any Other Key to Quit.");
  uint8_t k = ReadWholeKey(app);
  if (k == 'Y' || k == 'y') {
    // A single redial: the loop in DialEntry then shows "Retry 1 of 1".
    app.modem.redialTotal = 1;
    retries = 1;
  } else if (k == 'A' || k == 'a') {
    CursorOn(app);
    uint16_t n = 0;
    do {
      BlankRow(app, 6);
      WriteInWindow(app, 7, 2, "Enter Number of Retries (1 to 999)   ", 14, 0);
      // Asks again until the value lies in 1..999; the field is three digits wide and starts at
      // 002.
      n = text::DigitsValue(EditNumber(app, 7, 37, 3, "002"));
    } while (n < 1 || n > 999);
    CursorOff(app);
    app.modem.redialTotal = int16_t(n);
    retries = int16_t(n);
  } else {
    // -1 makes the loop in DialEntry return without dialing again.
    retries = -1;
  }
  // Clears the question so that row 4 can show the retry counter and row 5 the next result.
  for (int row = 5; row <= 8; ++row) BlankRow(app, row);
  WriteInWindow(app, 8, 1, "         Press any key to Quit.          ", 0, 7);
}

}  // namespace

// Reads the first character within the call wait and, after '1', a second one within 5 ticks. So
// "10" connects at 2400, a lone "1" at 300 and "5" at 1200. With no answer at all, code stays '3'
// and is handled as no carrier.
void AwaitCallResult(App& app, int n, bool voice, int16_t& retries) {
  kit::WaitTicks(app.host, 9);
  int ticks = (voice ? kVoiceWaitTicks : kDataWaitTicks) + (app.setup.dialMethod == 1 ? kPulseExtraTicks : 0);
  uint8_t code = '3';
  uint8_t second = 0;
  if (ModemChar r = WaitModemChar(app, ticks); r.got) code = r.ch;
  if (code == '1') {
    if (ModemChar r = WaitModemChar(app, 5); r.got) second = r.ch;
  }
  kit::LogEvent("dial: entry %d answered '%c'%s", n, code >= 32 && code < 127 ? code : '?', second == '0' ? "0" : "");
  // A voice call takes no carrier, or silence, as ringing; retries 0 ends the dial loop as a
  // success.
  if (voice && code == '3') {
    retries = 0;
    Centred(app, 5, "Phone is Ringing.", 14);
    Centred(app, 6, "Please Pick Up Phone.", 14);
    return;
  }
  if (code == '1' || code == '5') {
    retries = 0;
    int16_t speed = code == '5' ? 1200 : second == '0' ? 2400 : 300;
    app.lineSettings.baudRate = speed;
    Centred(app, 5, "Modem Connected at " + std::to_string(speed) + " Baud.", 15);
    // The negative entry number keeps the connect speed just stored and takes only the entry's
    // framing.
    ApplyLineSettings(app, -n);
    return;
  }
  WriteInWindow(app, 5, 13, FailureText(code), 15, 8);  // blinking bright white
  // While an automatic redial is still counting down, DialEntry dials again without asking.
  if (retries > 0) return;
  AskRedial(app, retries);
}

// Every early return leaves retries at -1 and the dial window open for the caller to close.
void DialEntry(App& app, int n, const std::string& dialString, int16_t& retries, bool allowSetup, bool voice) {
  dialWindow = OpenWindow(app, 20, 13, 60, 20, 14, 0, kDoubleBorder, 4, 0);
  retries = 0;
  std::string command = std::string(app.setup.dialMethod == 1 ? "ATDP" : "ATDT") + dialString.substr(0, 72);
  if (command.size() > 80) command.resize(80);
  const PhonebookEntry* e = app.phonebook.Entry(n);
  WriteInWindow(app, 1, 1, voice ? " CALLING : " : " DIALING : ", 14, 0);
  WriteInWindow(app, 1, 12, text::Truncate(e ? e->name.Text() : "", kWidth - 11), 15, 0);
  WriteInWindow(app, 2, 1, " Phone # : ", 14, 0);
  WriteInWindow(app, 2, 12, text::Truncate(dialString, kWidth - 11), 15, 0);

  if (!OpenPortForUse(app)) {
    WarningTone(app);
    WriteInWindow(app, 5, 7, "Cannot Open Serial Port.", 14, 0);
    WriteInWindow(app, 6, 7, "Phonebook Dial is Cancelled !! ", 14, 0);
    WarningTone(app);
    WaitTicksOrKey(app, 54);
    retries = -1;
    return;
  }
  ApplyLineSettings(app, n);
  // The reset is skipped once one has succeeded. Numeric results are selected before every call
  // because AwaitCallResult reads single digits.
  if (!app.modem.modemResetDone && !ResetModem(app, true, 16, 24)) {
    retries = -1;
    return;
  }
  if (!SelectNumericResults(app)) {
    retries = -1;
    return;
  }
  if (allowSetup && app.setup.autoModemSetup && !app.modem.modemSetupDone)
    app.modem.modemSetupDone = SetupModem(app, 13, 28);

  for (;;) {
    // Stale characters must go first, so that the next character read is the answer to this dial.
    app.kit.serial().DiscardInput(app.setup.portNumber);
    SendCommand(app, command);
    app.screen.GotoXY(1, 4);
    AwaitCallResult(app, n, voice, retries);
    if (retries <= 0) return;
    // Worked example with A and 5: retries goes from 5 to 4 and the window shows "Retry 1 of 5".
    // Later failures skip the question until the fifth retry leaves 0; the next failure asks
    // again.
    --retries;
    int16_t total = app.modem.redialTotal;
    WriteInWindow(app, 4, 13,
                  "Retry " + text::PadLeft(std::to_string(total - retries), 3, ' ') + " of " +
                      text::PadLeft(std::to_string(total), 3, ' '),
                  14, 0);
    app.keyboard.Flush();
    // Hangs up between attempts. A key pressed during the 81-tick pause after it gives up.
    DisconnectModem(app, true);
    kit::WaitTicks(app.host, 81);
    if (app.keyboard.KeyPressed()) {
      ReadWholeKey(app);
      retries = -1;
      return;
    }
  }
}

bool PlaceDataCall(App& app, int n, const std::string& dialString) {
  PushCursorState(app);
  CursorOff(app);
  int16_t retries = 0;
  DialEntry(app, n, dialString, retries, true, false);
  // Ringing on a voice call would also leave 0, but this wrapper dials data only.
  bool connected = retries == 0;
  // Leaves the connect message on screen for 36 ticks before the window closes.
  if (connected) kit::WaitTicks(app.host, 36);
  CloseWindow(app, dialWindow);
  dialWindow = -1;
  PopCursorState(app);
  return connected;
}

bool PlaceVoiceCall(App& app, int n, const std::string& dialString) {
  PushCursorState(app);
  CursorOff(app);
  int16_t retries = 0;
  DialEntry(app, n, dialString, retries, false, true);
  bool turned = false;
  if (retries == 0) {
    BlankRow(app, 8);
    Reverse(app, 8, "Press Any Key to Hang Up Modem.");
    app.keyboard.Flush();
    // Waits up to 3240 ticks or until a key, which is read and discarded, and then hangs up.
    if (WaitTicksOrKey(app, 3240)) ReadWholeKey(app);
    DisconnectModem(app, true);
    for (int row = 1; row <= 8; ++row) BlankRow(app, row);
    WriteInWindow(app, 1, 2, "To Connect to a Modem during this Call:", 14, 0);
    WriteInWindow(app, 2, 2, "Have one person send an ATA, and the", 14, 0);
    WriteInWindow(app, 3, 2, "other person send an ATD.", 14, 0);
    WriteInWindow(app, 5, 12, "Press \"A\" To Send ATA", 15, 0);
    WriteInWindow(app, 6, 20, "OR", 15, 0);
    WriteInWindow(app, 7, 12, "Press \"D\" To Send ATD.", 15, 0);
    WriteInWindow(app, 8, 1, "        Press Any Other Key To Quit.      ", 0, 7);
    app.keyboard.Flush();
    uint8_t k = ReadWholeKey(app);
    // Returns true only when one of these commands was sent; the call itself was already hung up.
    if (k == 'A' || k == 'a' || k == 'D' || k == 'd') {
      SendCommand(app, (k == 'A' || k == 'a') ? "ATA" : "ATD");
      turned = true;
    }
  }
  CloseWindow(app, dialWindow);
  dialWindow = -1;
  PopCursorState(app);
  return turned;
}

}  // namespace quorel
