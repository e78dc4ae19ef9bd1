// Terminal mode's loop. Received bytes are taken from the serial kit a block at a
// time and parsed straight from that buffer; the keyboard is looked at once per
// block, and the display follows the screen model in batches (the host presents at
// most every few tens of milliseconds while data streams). Nothing received ever
// reaches the real terminal except through the screen model.
#include "terminal/terminal.hh"

#include <cstdlib>
#include <string>
#include <string_view>

#include "kit/log/log.hh"
#include "kit/serial/serial.hh"
#include "screen/clock.hh"
#include "screen/helpers.hh"
#include "screen/keys.hh"
#include "screen/setup_save.hh"
#include "terminal/capture.hh"
#include "terminal/emulation.hh"
#include "terminal/history_view.hh"
#include "terminal/screen_writer.hh"
#include "terminal/terminal_keys.hh"

namespace quorel {

namespace {

constexpr int kReceiveBlock = 4096;
// Blocks parsed in one pass before the keyboard is looked at again.
constexpr int kBlocksPerPass = 16;
// A pause in a stream shorter than this is waited out on the line alone: an idle step
// would draw the screen at every short gap and slow the stream down.
constexpr int kStreamGapMs = 5;

void DrawStatusLine(App& app) {
  const Colours& panel = app.scr.colours.panelColours;
  WriteAt(app, 25, 2, " [Alt-H] ", 0, 7);
  WriteAt(app, 25, 10, " Help ", panel.fg, panel.bg);
  WriteAt(app, 25, 17, " [Alt-X] ", 0, 7);
  WriteAt(app, 25, 25, " Quit ", panel.fg, panel.bg);
  WriteAt(app, 25, 34, LineFormatText(app.lineSettings), 0, 0);
  WriteAt(app, 25, 46, "TERM=" + EmulationText(app.setup.emulationIndex), 0, 0);
  WriteAt(app, 25, 59, "BAUD=" + BaudRateText(app.lineSettings.baudRate), 0, 0);
}

void EnterTerminal(App& app) {
  TerminalState& t = app.terminal;
  PushScreen(app);
  if (t.terminalFirstEntry) {
    t.terminalFirstEntry = false;
    app.screen.ClearScreen(kit::Attr(14, 0));
    ColourArea(app, 25, 32, 25, 80, 15, 1);
    ColourArea(app, 25, 70, 25, 80, 0, 7);
  } else {
    app.screen.RestoreAll(t.terminalScreen);
  }
  DrawStatusLine(app);
  PushCursorState(app);
  CursorOn(app);
  app.screen.SetTextAttr(app.scr.colours.terminalColours.attr());
  SelectTerminalArea(app);
  BlockCursor(app);
  MoveCursorTo(app, t.terminalCursor.row, t.terminalCursor.col);
  t.terminalStart = SecondsSinceMidnight(app);
  if (app.setup.terminalEcho == 0) t.localEcho = false;
  if (app.setup.terminalEcho == 1) t.localEcho = true;
  t.lfAfterCr = app.setup.addLinefeed == 1;
  const char* eightBit = std::getenv("QUOREL_EIGHT_BIT");
  t.eightBit = eightBit && std::string_view(eightBit) == "1";
  if (t.eightBit) kit::LogEvent("terminal: received bytes keep bit 7 (QUOREL_EIGHT_BIT=1)");
}

void LeaveTerminal(App& app) {
  TerminalState& t = app.terminal;
  FlushCapture(app);
  if (app.setupDirty) SaveSetupNow(app);
  t.terminalCursor = CursorPos{CursorColInArea(app), CursorRowInArea(app)};
  t.terminalScreen = app.screen.SaveAll();
  app.screen.SetTextWindow(kit::Rect{});
  PopScreen(app);
  PopCursorState(app);
}

// Answers to the remote's requests (the cursor position report), one at a time.
struct Replies {
  std::string text;
  bool dropping = false;  // the last one found no room
};

// An answer goes out whole when the transmit buffer has room for it now, else it is dropped:
// a remote that asks without reading must never hold up the keyboard or the clock.
void SendReply(App& app, Replies& r) {
  int rc = app.kit.serial().SendIfRoom(app.setup.portNumber, reinterpret_cast<const uint8_t*>(r.text.data()),
                                        r.text.size());
  bool noRoom = rc == kit::serial::kBufferFull;
  if (noRoom && !r.dropping) kit::LogEvent("terminal: the remote does not read; its position requests go unanswered");
  r.dropping = noRoom;
  r.text.clear();
}

// One block of received bytes through the emulation, the log and the printer. False when
// nothing came.
bool ReceiveBlock(App& app, uint8_t* buffer, Replies& replies, LiveWrites& live) {
  kit::SerialKit& serial = app.kit.serial();
  const int port = app.setup.portNumber;
  int taken = 0, waiting = 0;
  uint16_t status = 0;
  int rc = serial.ReadBlock(port, kReceiveBlock, buffer, &taken, &waiting, &status);
  if (rc != kit::serial::kOk) {
    // A receive error empties the buffer; nothing is shown.
    if (rc != kit::serial::kNothingWaiting || (status & kit::serial::kErrorMask)) serial.DiscardInput(port);
    return false;
  }
  live.Begin();
  const int emulation = app.setup.emulationIndex;
  const uint8_t keep = app.terminal.eightBit ? 0xFF : 0x7F;
  for (int i = 0; i < taken; ++i) {
    buffer[i] &= keep;  // 7-bit from here on, unless asked for eight
    Emulate(app, emulation, buffer[i], replies.text);
    if (!replies.text.empty()) SendReply(app, replies);
  }
  if (app.capture.logOpen || app.capture.printerEcho) CaptureBlock(app, buffer, size_t(taken));
  return taken > 0;
}

// Everything waiting, up to kBlocksPerPass blocks. False when nothing came.
bool Receive(App& app, uint8_t* buffer, Replies& replies) {
  int blocks = 0;
  LiveWrites live(app);
  while (blocks < kBlocksPerPass && ReceiveBlock(app, buffer, replies, live)) ++blocks;
  return blocks > 0;
}

void ShowLineStatus(App& app) {
  bool carrier = app.kit.serial().ModemLineStatus(app.setup.portNumber).modem & kit::serial::kCarrier;
  WriteAt(app, 25, 41, carrier ? "CD" : "  ", 0, 0);
  if (!ViewingHistory(app)) WriteAt(app, 25, 71, ElapsedText(app, app.terminal.terminalStart), 0, 0);
}

}  // namespace

void RunTerminal(App& app) {
  if (!app.setup.serialEnabled) {
    AccessDenied(app);
    return;
  }
  EnterTerminal(app);
  std::vector<uint8_t> buffer(kReceiveBlock);
  Replies replies;
  // The carrier and the time on line change slowly: once a tick is often enough to look.
  uint32_t statusTick = app.host.Ticks() + 1;
  bool streaming = false;
  for (;;) {
    bool busy = false;
    if (app.keyboard.KeyPressed()) {
      busy = true;
      if (!DispatchTerminalKey(app, ReadSessionKey(app))) break;
    }
    bool received = Receive(app, buffer.data(), replies);
    busy |= received;
    if (app.host.Ticks() != statusTick) {
      statusTick = app.host.Ticks();
      ShowLineStatus(app);
    }
    FlushCapture(app);
    if (busy) {
      streaming = received;
    } else if (streaming) {
      streaming = false;
      app.host.Io().Poll(kStreamGapMs, {}, nullptr);
    } else {
      app.host.Idle();
    }
  }
  LeaveTerminal(app);
}

}  // namespace quorel
