#include "terminal/terminal_keys.hh"

#include <string>

#include "comm/disconnect.hh"
#include "comm/modem.hh"
#include "kit/serial/serial.hh"
#include "screen/helpers.hh"
#include "screen/keys.hh"
#include "screen/text.hh"
#include "terminal/capture.hh"
#include "terminal/emulation.hh"
#include "terminal/history_view.hh"
#include "terminal/screen_writer.hh"
#include "terminal/terminal.hh"

namespace quorel {

namespace {

constexpr int kNoticeTicks = 73;

void Send(App& app, uint8_t b) { app.kit.serial().SendChar(app.setup.portNumber, b); }

void SendBreakCommand(App& app) {
  SaveCursor(app);
  CursorOff(app);
  kit::WindowId w = OpenWindow(app, 29, 12, 52, 13, 14, 0, kSingleBorder, 4, 0);
  WriteInWindow(app, 1, 1, " Sending Break Sequence ", 14, 0);
  const Colours& hi = app.scr.colours.highlightColours;
  WriteInWindow(app, 2, 1, "      Please Wait !     ", hi.fg, hi.bg);
  app.kit.serial().SendBreak(app.setup.portNumber, 10);
  CloseWindow(app, w);
  SelectTerminalArea(app);
  CursorOn(app);
  RestoreCursor(app);
}

void Disconnect(App& app) {
  SaveCursor(app);
  DisconnectModem(app, true);
  RestoreCursor(app);
}

void ToggleModemDuplex(App& app) {
  SaveCursor(app);
  CursorOff(app);
  bool half = app.terminal.modemHalfDuplex = !app.terminal.modemHalfDuplex;
  kit::WindowId w = OpenWindow(app, 20, 12, 60, 13, 14, 0, kSingleBorder, 4, 0);
  WriteInWindow(app, 1, 1, text::Centre(std::string(" Toggling Modem Duplex to ") + (half ? "HALF DUPLEX" : "FULL DUPLEX"), 41),
                14, 0);
  const Colours& hi = app.scr.colours.highlightColours;
  WriteInWindow(app, 2, 1, text::Centre("Please  Wait !", 41), hi.fg, hi.bg);
  // The modem stops echoing in half duplex: the remote side's echo would double every key.
  SendCommand(app, half ? "ATE0" : "ATE1");
  WaitTicksOrKey(app, 54);
  CloseWindow(app, w);
  SelectTerminalArea(app);
  CursorOn(app);
  RestoreCursor(app);
}

// The key pressed in the help window, for the loop to act on.
SessionKey HelpWindow(App& app) {
  static const char* const kLines[] = {
      "Alt-B  Send (B)reak character sequence",
      "Alt-C  (C)lose Log File",
      "Alt-D  (D)isconnect Modem",
      "Alt-E  Terminal (E)cho Toggle  ON/OFF",
      "Alt-L  (L)inefeed after <CR>  Toggle  ON/OFF",
      "Alt-M  (M)odem Duplex Toggle  HALF/FULL",
      "Alt-N  Send (N)ull Character",
      "Alt-O  (O)pen Log File",
      "Alt-P  (P)rinter  Toggle   ON/OFF",
      "Alt-R  (R)eceive File with Xmodem",
      "Alt-S  (S)end File with Xmodem",
      "Alt-X  e(X)it to Main Menu",
      "Alt-Z  (Z)ap or erase Screen",
  };
  SaveCursor(app);
  PushCursorState(app);
  CursorOff(app);
  kit::WindowId w = OpenWindow(app, 15, 4, 61, 21, 15, 1, kDoubleBorder, 4, 0);
  TitleWindow(app, w, " TERMINAL  HELP  WINDOW ", 0, 7, 0);
  const uint8_t keyColours = app.scr.colours.panelColours.attr();
  WriteInWindow(app, 2, 2, "Alt-H  (H)elp - Display This Window", 15, 1);
  app.screen.ColourInWindow(2, 2, 7, keyColours);
  int row = 4;
  for (const char* line : kLines) {
    WriteInWindow(app, row, 2, line, 15, 1);
    app.screen.ColourInWindow(2, row, 7, keyColours);
    ++row;
  }
  WriteInWindow(app, 18, 10, "< Press Any Key to Continue >", 15, 1);
  SessionKey k = ReadSessionKey(app);
  app.keyboard.Flush();
  CloseWindow(app, w);
  PopCursorState(app);
  CursorOn(app);
  RestoreCursor(app);
  app.screen.SetTextAttr(app.scr.colours.terminalColours.attr());
  return k;
}

// Codes a key pressed in the help window may go on to.
bool RedispatchedFromHelp(uint16_t code) {
  return (code >= 128 && code <= 132) || (code >= 139 && code <= 146) || code == 151 || code == 153;
}

// Keys with no command of their own: the cursor keys go out as the remote screen expects
// them; other extended keys (function keys, unused Alt combinations) are not sent.
void SendExtendedKey(App& app, const SessionKey& k) {
  if (app.setup.emulationIndex != kEmulationANSI && app.setup.emulationIndex != kEmulationVT100) return;
  char final = 0;
  switch (k.code) {
    case key::kUp: final = 'A'; break;
    case key::kDown: final = 'B'; break;
    case key::kRight: final = 'C'; break;
    case key::kLeft: final = 'D'; break;
    default: return;
  }
  for (uint8_t b : {uint8_t(27), uint8_t('['), uint8_t(final)}) Send(app, b);
}

void SendTyped(App& app, uint8_t ch) {
  if (app.terminal.localEcho) {
    ScreenEcho(app, ch);
    CaptureChar(app, ch);
  }
  Send(app, ch);
}

}  // namespace

SessionKey ReadSessionKey(App& app) {
  TerminalKey k = ReadTerminalKey(app);
  bool alt = app.keyboard.AltHeld();
  // An ordinary key reads with code and character alike; an extended one never does,
  // except with Alt held, where a key that is not a letter reads with its scan code as
  // its code (Alt-= 131 is also the code of Alt-D). Only Alt-letters are commands, so
  // such a key gets no code at all.
  bool extended = alt || k.code != k.ch;
  uint16_t code = alt && k.code == k.ch ? 0 : k.code;
  return SessionKey{k.ch, code, extended};
}

bool DispatchTerminalKey(App& app, const SessionKey& k) {
  if (HistoryKey(app, k)) return true;
  // Typed characters above 127 (CP437 letters) are text, never commands.
  if (!k.extended) {
    SendTyped(app, k.ch);
    return true;
  }
  switch (k.code) {
    case key::Alt('B'): SendBreakCommand(app); break;
    case key::Alt('C'): CloseCaptureLog(app); break;
    case key::Alt('D'): Disconnect(app); break;
    case key::Alt('E'):
      app.terminal.localEcho = !app.terminal.localEcho;
      TerminalNotice(app, std::string("Toggling Terminal Echo to ") + (app.terminal.localEcho ? "ON " : "OFF"),
                     kNoticeTicks);
      break;
    case key::Alt('H'): {
      SessionKey next = HelpWindow(app);
      if (next.extended && RedispatchedFromHelp(next.code)) return DispatchTerminalKey(app, next);
      break;
    }
    case key::Alt('L'):
      app.terminal.lfAfterCr = !app.terminal.lfAfterCr;
      TerminalNotice(app, std::string("Toggling Linefeed ") + (app.terminal.lfAfterCr ? "ON" : "OFF"), kNoticeTicks);
      break;
    case key::Alt('M'): ToggleModemDuplex(app); break;
    case key::Alt('N'):
      Send(app, 0);
      TerminalNotice(app, "Sending Null Character", kNoticeTicks);
      break;
    case key::Alt('O'): OpenCaptureLog(app); break;
    case key::Alt('P'): TogglePrinterEcho(app); break;
    case key::Alt('R'):
      if (app.receiveFilePrompt) app.receiveFilePrompt(app);
      break;
    case key::Alt('S'):
      if (app.sendFilePrompt) app.sendFilePrompt(app);
      break;
    case key::Alt('V'):
      app.screen.SetTextAttr(kit::Attr(14, 0));
      CursorOn(app);
      break;
    case key::Alt('X'): return false;
    case key::Alt('Z'): ClearArea(app); break;
    default: SendExtendedKey(app, k);
  }
  return true;
}

}  // namespace quorel
