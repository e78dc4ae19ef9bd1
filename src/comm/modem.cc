/*
 * Drives the modem through the serial kit. Commands go out one character at a time, each followed
 * by a short wait for its echo, and answers are read as single characters with waits counted in
 * host ticks. ResetModem and SelectNumericResults retry through TwoAttemptsThenAsk, which can ask
 * the user whether to try again. SetupModem sends the S-register string built from the set-up.
 * HangUpModem first reaches command mode through EscapeToCommandMode, which waits for a quiet line
 * and sends +++. The portReady, modemResetDone and modemSetupDone flags in app.modem record what
 * has succeeded, so that callers can skip repeats.
 */
#include "comm/modem.hh"

#include <cstdio>
#include <functional>
#include <string>

#include "kit/log/log.hh"
#include "kit/serial/serial.hh"
#include "screen/helpers.hh"
#include "screen/keys.hh"

namespace quorel {

namespace {

int Port(App& app) { return app.setup.portNumber; }
kit::SerialKit& Serial(App& app) { return app.kit.serial(); }

void DiscardInput(App& app) { Serial(app).DiscardInput(Port(app)); }

// One tick of a wait for the modem, cut short when a character is already waiting.
void WaitTickForChar(App& app) {
  // Polls the input count until one tick has passed, idling the host between polls.
  uint32_t start = app.host.Ticks();
  int waiting = 0;
  uint16_t status = 0;
  while (kit::TicksSince(app.host, start) < 1) {
    if (Serial(app).InputCount(Port(app), &waiting, &status) == kit::serial::kOk && waiting > 0) return;
    app.host.Idle();
  }
}

constexpr const char* kNoResponse = "     Modem Does Not Respond       ";

// The window that asks whether to try again after a modem did not answer.
struct RetryQuestion {
  int left, top;
  const char* line2;
  const char* line3;
};

// True for R. The window is opened once and kept over retries.
bool AskRetry(App& app, kit::WindowId* w, const RetryQuestion& q) {
  // The window is sized for 34-column text lines, which AskRetry blanks after each answer.
  if (*w < 0) *w = OpenWindow(app, q.left, q.top, q.left + 33, q.top + 2, 14, 0, kDoubleBorder, 4, 0);
  WarningTone(app);
  WriteInWindow(app, 1, 1, kNoResponse, 14, 0);
  WriteInWindow(app, 2, 1, q.line2, 15, 0);
  WriteInWindow(app, 3, 1, q.line3, 15, 0);
  app.keyboard.Flush();
  uint8_t k = ReadWholeKey(app);
  std::string blank(34, ' ');
  WriteInWindow(app, 2, 1, blank, 15, 0);
  WriteInWindow(app, 3, 1, blank, 15, 0);
  return k == 'R' || k == 'r';
}

// Two attempts; when both fail and a question is given, the user may start two more, as
// often as R is pressed. The window goes when the answer is final.
bool TwoAttemptsThenAsk(App& app, const RetryQuestion* question, const std::function<bool(int attempt)>& attempt) {
  kit::WindowId w = -1;
  bool ok = false;
  for (;;) {
    // Worked example: attempt(1) fails and attempt(2) fails, so the user is asked. Pressing R runs
    // attempt(1) and attempt(2) again; any other key, or no question, ends with false.
    for (int n = 1; n <= 2 && !ok; ++n) ok = attempt(n);
    if (ok || !question || !AskRetry(app, &w, *question)) break;
  }
  if (w >= 0) CloseWindow(app, w);
  return ok;
}

// What the log shows of a command or an answer: control characters as \r, \n or \xNN.
std::string Printable(std::string_view s) {
  // Worked example: "AT\r" becomes AT\r in text, and byte 0x1B becomes \x1B.
  std::string out;
  for (unsigned char c : s) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c < 32 || c > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else out.push_back(char(c));
  }
  return out;
}

void LogAnswer(const char* command, ModemChar r) {
  if (r.got) kit::LogEvent("modem: %s answered \"%s\"", command, Printable(std::string(1, char(r.ch))).c_str());
  else kit::LogEvent("modem: %s got no answer", command);
}

// The modem's OK: "0", or "O" from a modem still answering in words (after a call typed by
// hand in terminal mode). A word answer starts with CR LF, which is read past with the same
// wait for each character.
bool ReadOk(App& app, int ticks, const char* command) {
  ModemChar r = WaitModemChar(app, ticks);
  // Skips at most two leading CR or LF characters; each skip waits the full tick count again.
  for (int i = 0; i < 2 && r.got && (r.ch == '\r' || r.ch == '\n'); ++i) r = WaitModemChar(app, ticks);
  LogAnswer(command, r);
  return r.got && (r.ch == '0' || r.ch == 'O');
}

void DrainModem(App& app) {
  // Reads with one-tick waits until a wait comes back empty.
  while (WaitModemChar(app, 1).got) {
  }
}

std::string Num(int16_t v) { return std::to_string(v); }

}  // namespace

bool OpenPortForUse(App& app) {
  int port = Port(app);
  // Port 3 gets IRQ 4, port 4 gets IRQ 3, and any other port passes 0. The base address comes from
  // the set-up only for ports 1..4.
  int irq = port == 3 ? 4 : port == 4 ? 3 : 0;
  uint16_t base = (port >= 1 && port <= 4) ? app.setup.portAddress[size_t(port - 1)] : 0;
  int code = Serial(app).OpenPort(port, kReceiveBufferSize, kTransmitBufferSize, irq, base);
  const char* alert = nullptr;
  if (code == kit::serial::kInvalidPort) alert = "  WARNING !  Invalid Port -- Cannot Initialize.  ";
  else if (code == kit::serial::kInvalidPortNumber) alert = " INVALID SERIAL COMMUNICATION PORT NUMBER. ";
  else if (code == kit::serial::kCannotOpen) alert = " Cannot Open Serial Port  ";
  if (alert) {
    AlertBox(app, 14, alert);
    app.modem.portReady = false;
    return false;
  }
  app.modem.portReady = true;
  return true;
}

void ApplyLineSettings(App& app, int n) {
  const CommSetup& s = app.setup;
  // Indexes from the set-up, replaced below by the entry's own when n names an existing entry.
  int16_t baud = s.baudIndex, parity = s.parityIndex, word = s.wordLengthIndex, stop = s.stopBitsIndex;
  if (n != 0) {
    // An entry that does not exist leaves the set-up's values.
    if (const PhonebookEntry* e = app.phonebook.Entry(n < 0 ? -n : n)) {
      baud = e->baudIndex;
      parity = e->parityIndex;
      word = e->wordLengthIndex;
      stop = e->stopBitsIndex;
    }
  }
  LineSettings ls;
  // BaudRateOf turns the index into a rate. Word length and stop bits are stored as offsets, so
  // word index 3 gives 8 data bits and stop index 1 gives 2 stop bits.
  ls.baudRate = n < 0 ? app.lineSettings.baudRate : BaudRateOf(baud);
  ls.dataBits = int16_t(word + 5);
  ls.stopBits = int16_t(stop + 1);
  ls.parity = parity;
  app.lineSettings = ls;

  kit::LineParameters p;
  p.baudRate = uint16_t(ls.baudRate);
  p.parity = uint16_t(ls.parity);
  p.dataBits = uint16_t(ls.dataBits);
  p.stopBits = uint16_t(ls.stopBits);
  p.softFlowA = p.softFlowB = s.handshakeIndex == 1;
  p.ctsFlow = s.handshakeIndex == 2;
  p.switch7 = p.switch8 = 0;
  Serial(app).SetLineParameters(Port(app), p);
}

ModemChar ReadModemChar(App& app) {
  uint8_t c = 0;
  uint16_t status = 0;
  int code = Serial(app).ReadChar(Port(app), &c, &status);
  if (code == kit::serial::kOk) return ModemChar{true, c};
  // A status error, or any failure other than an empty buffer, throws away what is buffered.
  if (code != kit::serial::kNothingWaiting || (status & kit::serial::kErrorMask)) DiscardInput(app);
  return ModemChar{};
}

ModemChar WaitModemChar(App& app, int ticks) {
  int left = ticks;
  for (;;) {
    WaitTickForChar(app);
    ModemChar r = ReadModemChar(app);
    --left;
    // Esc ends the wait, but a character already taken from the line is still the answer.
    if (app.keyboard.KeyPressed() && EscapePressed(app)) return r;
    if (r.got || left <= 0) return r;
  }
}

void AwaitEcho(App& app) { WaitModemChar(app, 7); }

// Up to ten passes. Each discards the input and succeeds when 18 ticks then pass with no
// character; a discard failure or ten busy passes give false.
bool WaitQuietLine(App& app) {
  for (int pass = 0; pass < 10; ++pass) {
    if (Serial(app).DiscardInput(Port(app)) != kit::serial::kOk) return false;
    if (!WaitModemChar(app, 18).got) return true;
  }
  return false;
}

void SendCommand(App& app, std::string_view text) {
  // The line, CR included, is capped at 40 characters, so the CR is sent only when the text has at
  // most 39.
  std::string line(text.substr(0, 40));
  line += '\r';
  line.resize(std::min<size_t>(line.size(), 40));
  DiscardInput(app);
  // Empties the input before sending by reading up to 19 more characters after the discard.
  for (int i = 0; i < 19; ++i)
    if (!ReadModemChar(app).got) break;
  if (kit::LogEnabled()) kit::LogEvent("modem: sent %s", Printable(line).c_str());
  for (char c : line) {
    Serial(app).SendChar(Port(app), uint8_t(c));
    AwaitEcho(app);
  }
}

bool ResetModem(App& app, bool askUser, int row, int col) {
  // Reset starts from full duplex in the terminal.
  app.terminal.modemHalfDuplex = false;
  const RetryQuestion question{col, row, "  Press \"R\" to Retry Modem Reset. ", "  Press Any Other Key to QUIT.    "};
  bool ok = TwoAttemptsThenAsk(app, askUser ? &question : nullptr, [&app](int attempt) {
    // The second attempt first sends two bare CRs, each waited on for its echo.
    if (attempt == 2) {
      for (int i = 0; i < 2; ++i) {
        Serial(app).SendChar(Port(app), '\r');
        AwaitEcho(app);
      }
    }
    SendCommand(app, "ATZ");
    DiscardInput(app);
    kit::WaitTicks(app.host, 5);
    ModemChar r;
    // Up to ten waits of 2 ticks each look for 'O' or '0'; any other character is ignored.
    for (int i = 0; i < 10; ++i) {
      r = WaitModemChar(app, 2);
      if (r.got && (r.ch == 'O' || r.ch == '0')) break;  // still in words, or numeric already
      r = ModemChar{};
    }
    LogAnswer("ATZ", r);
    return r.got;
  });
  // A failed reset clears the flag, so that DialEntry resets again on the next call.
  app.modem.modemResetDone = ok;
  kit::WaitTicks(app.host, 2);
  DiscardInput(app);
  return ok;
}

bool SelectNumericResults(App& app) {
  static const RetryQuestion question{24, 16, " Press \"R\" to Retry Modem Reset.  ", " Press Any Other Key to Continue. "};
  bool ok = TwoAttemptsThenAsk(app, &question, [&app](int) {
    SendCommand(app, "ATV0X4");
    DiscardInput(app);
    kit::WaitTicks(app.host, 5);
    ModemChar r = WaitModemChar(app, 20);
    LogAnswer("ATV0X4", r);
    // Only '0' counts here, because after V0 the modem's OK is the digit.
    return r.got && r.ch == '0';
  });
  DrainModem(app);
  DiscardInput(app);
  return ok;
}

bool SetupModem(App& app, int row, int col) {
  const CommSetup& s = app.setup;
  app.modem.modemSetupDone = false;
  kit::WindowId w = OpenWindow(app, col, row, col + 24, row + 1, 14, 0, kDoubleBorder, 4, 0);
  const Colours& hi = app.scr.colours.highlightColours;
  WriteInWindow(app, 1, 1, "    Setting Up Modem.    ", 14, 0);
  WriteInWindow(app, 2, 1, "      Please Wait !      ", hi.fg, hi.bg);

  // Worked example: with the values that R sets, this part is "ATS0=0S8=2S6=2S7=30S9=6", exactly
  // 23 characters. It stays in one command with the rest; carrierWait 100 would make it 24 and
  // send it alone.
  std::string command = "ATS0=" + Num(s.ringsToAnswer) + "S8=" + Num(s.commaPause) + "S6=" + Num(s.dialToneWait) +
                        "S7=" + Num(s.carrierWait) + "S9=" + Num(s.carrierRecognize);
  if (command.size() > 23) {
    SendCommand(app, command);
    kit::WaitTicks(app.host, 2);
    WaitModemChar(app, 36);
    command = "AT";
  }
  command += "S10=" + Num(s.carrierLossHangup) + SpeakerCommand(s.speakerMode) + (s.modulation1200 == 1 ? "B0" : "B1") +
             (s.lineType == 1 ? "&L1" : "&L0");
  SendCommand(app, command);
  kit::WaitTicks(app.host, 2);
  ModemChar answer = WaitModemChar(app, 36);
  LogAnswer("set-up", answer);
  // Any character counts as an answer; its value is only logged.
  bool ok = answer.got;
  if (!ok) {
    WriteInWindow(app, 1, 1, "     W A R N I N G !     ", 14, 0);
    WriteInWindow(app, 2, 1, " Modem Does Not Respond. ", hi.fg, hi.bg);
    WarningTone(app);
    WaitTicksOrKey(app, 54);
  }
  DrainModem(app);
  CloseWindow(app, w);
  return ok;
}

bool EscapeToCommandMode(App& app) {
  if (!WaitQuietLine(app)) {
    kit::LogEvent("modem: the line never fell quiet, no escape");
    return false;
  }
  kit::LogEvent("modem: sent +++");
  for (int i = 0; i < 3; ++i) {
    Serial(app).SendChar(Port(app), '+');
    AwaitEcho(app);
  }
  kit::WaitTicks(app.host, 20);
  // The answer to +++ is only logged; once the line was quiet, the escape counts as done.
  LogAnswer("+++", WaitModemChar(app, 18));
  DiscardInput(app);
  return true;
}

bool HangUpModem(App& app) {
  bool escaped = false;
  // Up to four escapes, each of which can take up to ten quiet-line passes.
  for (int i = 0; i < 4 && !escaped; ++i) escaped = EscapeToCommandMode(app);
  if (!escaped) return false;
  bool ok = false;
  // At most two ATH commands, each checked by ReadOk with an 18-tick wait.
  for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
    SendCommand(app, "ATH");
    kit::WaitTicks(app.host, 4);
    ok = ReadOk(app, 18, "ATH");
  }
  DiscardInput(app);
  kit::LogEvent("modem: hang-up %s", ok ? "done" : "not answered");
  return ok;
}

}  // namespace quorel
