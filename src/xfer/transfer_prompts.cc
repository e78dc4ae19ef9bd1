/*
 * Holds the send and receive prompts of terminal mode. Each saves the cursor and pushes its state,
 * then checks the line through XmodemReady, which also rebuilds the transfer parameters from the
 * set-up. A wrong line shows a warning window and ends the prompt. A small window then asks for a
 * file name, and only a usable name starts XmodemSend or XmodemReceive in the terminal area, with
 * the cursor state popped on every path.
 */
#include "xfer/transfer_prompts.hh"

#include <string>
#include <vector>

#include "kit/files/dosfs.hh"
#include "kit/serial/serial.hh"
#include "screen/helpers.hh"
#include "screen/keys.hh"
#include "terminal/screen_writer.hh"
#include "terminal/terminal.hh"
#include "xfer/xmodem.hh"
#include "xfer/xmodem_receive.hh"
#include "xfer/xmodem_send.hh"

namespace quorel {

namespace {

namespace dos = kit::dos;

// Waits for any key, then flushes the keyboard so further buffered keys do not reach the terminal
// after the window closes.
void InvalidLineWindow(App& app) {
  static const char* const kRows[] = {
      "  XMODEM FILE TRANSFER CANCELLED ! ", "     INVALID SERIAL PORT SETUP     ",
      "                                   ", "  XMODEM Protocol Requires:        ",
      "     *   8-bit Word length         ", "     *   No Parity                 ",
      "     *   1 Stop Bit                ", "                                   ",
  };
  SaveCursor(app);
  PushCursorState(app);
  CursorOff(app);
  kit::WindowId w = OpenWindow(app, 23, 8, 57, 16, 14, 1, kDoubleBorder, 4, 0);
  int row = 1;
  for (const char* text : kRows) WriteInWindow(app, row++, 1, text, 14, 1);
  WriteInWindow(app, 9, 3, "< Press Any Key to Continue >", 0, 15);
  WarningTone(app);
  ReadWholeKey(app);
  app.keyboard.Flush();
  CloseWindow(app, w);
  RestoreCursor(app);
  PopCursorState(app);
}

void CloseAndReturn(App& app, kit::WindowId w) {
  CloseWindow(app, w);
  RestoreCursor(app);
  PopCursorState(app);
}

// Both prompts start alike: the cursor kept, then the line checked; a line that will not do
// has had its window and leaves nothing pushed.
bool StartPrompt(App& app) {
  SaveCursor(app);
  PushCursorState(app);
  if (XmodemReady(app)) return true;
  PopCursorState(app);
  return false;
}

}  // namespace

// XmodemInit resets the record to defaults, so the retry limit and check kind must be set after
// it. A protocol other than 2 or 3 keeps the default one-byte checksum.
bool XmodemReady(App& app) {
  const LineSettings& ls = app.lineSettings;
  if (ls.dataBits == 8 && ls.parity == 0 && ls.stopBits == 1) {
    XmodemParams& p = app.xfer.transferParams;
    XmodemInit(app, app.setup.portNumber, p);
    p.retryLimit = uint16_t(app.setup.maxRetries);
    if (app.setup.transferProtocol == 2) XmodemSelectCrc(app, 1, p);
    if (app.setup.transferProtocol == 3) XmodemSelectCrc(app, 2, p);
    return true;
  }
  InvalidLineWindow(app);
  return false;
}

void SendFilePrompt(App& app) {
  if (!StartPrompt(app)) return;
  kit::WindowId w = OpenWindow(app, 18, 12, 63, 14, 14, 0, kDoubleBorder, 4, 0);
  WriteInWindow(app, 1, 2, "Send File [                                ]", 14, 0);
  std::string name = EditText(app, 1, 13, 32, "");
  CursorOff(app);
  if (app.lastKey == key::kEsc || name.empty()) return CloseAndReturn(app, w);
  if (!FileExists(name)) {
    const Colours& m = app.scr.colours.messageColours;
    WriteInWindow(app, 3, 1, "  ERROR: File Not Found.   Request Aborted.  ", m.fg, m.bg);
    WarningTone(app);
    WaitTicksOrKey(app, app.scr.messageTicks);
    return CloseAndReturn(app, w);
  }
  CloseWindow(app, w);
  std::vector<dos::DirEntry> found;
  uint8_t oldAttr = 0;
  // When the file carries any attributes they are cleared for the send and put back afterwards.
  // The restore happens only if the clearing itself succeeded.
  if (dos::FindFiles(name, dos::kAnyFile, found) == dos::kOk && !found.empty()) oldAttr = found.front().attr;
  const bool changed = oldAttr != 0 && dos::SetAttr(name, 0) == dos::kOk;
  // The cursor goes back to where the terminal left it before XmodemSend writes its lines there.
  RestoreCursor(app);
  uint16_t counter = 0;
  XmodemSend(app, name, app.xfer.transferParams, counter);
  if (changed) dos::SetAttr(name, oldAttr);
  PopCursorState(app);
}

void ReceiveFilePrompt(App& app) {
  if (!StartPrompt(app)) return;
  kit::WindowId w = OpenWindow(app, 18, 12, 63, 15, 14, 0, kDoubleBorder, 4, 0);
  WriteInWindow(app, 1, 2, "Receive File [                              ]", 14, 0);
  WriteInWindow(app, 3, 2, "Press [Escape] to Exit ", 14, 0);
  CursorOn(app);
  std::string name = EditText(app, 1, 16, 30, "");
  if (app.lastKey == key::kEsc || name.empty()) return CloseAndReturn(app, w);
  // An existing file is overwritten only after a Y answer, with its attributes first cleared to 0.
  if (FileExists(name)) {
    WriteInWindow(app, 2, 2, "WARNING: File exits. Overwrite (Y/N)? ", 14, 0);
    app.screen.GotoXY(39, 2);
    if (!AskYes(app)) return CloseAndReturn(app, w);
    dos::SetAttr(name, 0);
  }
  // Unlike the send, the cursor state is popped here, before the transfer starts.
  CloseAndReturn(app, w);
  uint16_t counter = 0;
  int result = XmodemReceive(app, name, app.xfer.transferParams, counter);
  if (result == xmodem::kOk && IsCompressedFile(name)) {
    app.screen.PutText("** Note: File is COMPRESSED ! **");
    NewLine(app);
  }
  // Whatever is left in the port's buffers is dropped, whatever the result.
  app.kit.serial().DiscardOutput(app.setup.portNumber);
  app.kit.serial().DiscardInput(app.setup.portNumber);
}

}  // namespace quorel
