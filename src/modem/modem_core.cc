/*
 * Implements the modem's state machine. Terminal bytes enter through FromTerminal, and mode_
 * routes them either to the AT line assembler and command runner or straight to the phone as data,
 * where escape characters are counted. The answer to each command line is held in pending_ until
 * kThinkMs later, when Tick moves it into out_, and far-end data that arrives meanwhile queues
 * behind it. Tick also drives the dial time-out, the escape after the guard time, and repeated
 * rings with auto-answer. NextEvent reports the earliest of these deadlines, and the phone reports
 * outcomes back through CallConnected, CallFailed, IncomingCall, CallerGone and FarEndClosed.
 */
#include "modem/modem_core.hh"

#include <algorithm>
#include <cstdio>

#include "kit/host/host.hh"
#include "kit/log/log.hh"

namespace modem {

namespace {

// The escape's quiet time before "+++" is measured to within one timer tick of the host.
constexpr int64_t kTickSlackMs = kit::MsOfTicks(1);

// Maps a result code to its verbose text; any code not listed falls back to ERROR.
const char* Word(int code) {
  switch (code) {
    case kResultOk: return "OK";
    case kResultConnect: return "CONNECT";
    case kResultRing: return "RING";
    case kResultNoCarrier: return "NO CARRIER";
    case kResultError: return "ERROR";
    case kResultConnect1200: return "CONNECT 1200";
    case kResultConnect2400: return "CONNECT 2400";
  }
  return "ERROR";
}

// A command given without a number (number -1) counts as 0, so H means H0 and E means E0.
int ArgOf(const AtCommand& c) { return c.number < 0 ? 0 : c.number; }

}  // namespace

ModemCore::ModemCore(ModemPhone& phone) : phone_(phone) { Reset(); }

// Every register not set below starts at 0, including S0, so rings are not answered automatically.
// S3, S4 and S5 supply the carriage return, line feed and backspace used by Result, Info and the
// line assembler, S2 is the escape character, S7 is the dial time-out in seconds and S12 the guard
// time in 20 ms units.
void ModemCore::Reset() {
  s_.fill(0);
  s_[2] = '+';
  s_[3] = '\r';
  s_[4] = '\n';
  s_[5] = '\b';
  s_[6] = 2;
  s_[7] = 30;
  s_[8] = 2;
  s_[9] = 6;
  s_[10] = 14;
  s_[11] = 95;
  s_[12] = 50;
  echo_ = verbose_ = true;
  quiet_ = false;
  xLevel_ = 4;
  speaker_ = 1;
  volume_ = 2;
  modulation_ = 1;
  leased_ = 0;
  selected_ = 0;
}

// Input is refused until the held answer is due, so the terminal cannot type ahead of the reply;
// in data mode the phone's flow control also applies.
bool ModemCore::TakesInput(int64_t now) const {
  if (pendingActive_ && now < pendingAt_) return false;
  if (mode_ == Mode::kOnline && !phone_.CanSend()) return false;
  return true;
}

void ModemCore::Emit(const std::string& text) {
  // While an answer is pending, all text joins it, so everything queued behind a command line
  // comes out together when the think time ends.
  if (pendingActive_) pending_ += text;
  else out_ += text;
}

void ModemCore::Result(int code) {
  if (quiet_) return;
  // The verbose form has CR LF on both sides, e.g. "\r\nOK\r\n" with default S3 and S4; the
  // numeric form is the code followed by CR alone, e.g. "0\r".
  if (verbose_) Emit(std::string{char(s_[3]), char(s_[4])} + Word(code) + std::string{char(s_[3]), char(s_[4])});
  else Emit(std::to_string(code) + char(s_[3]));
}

void ModemCore::Info(const std::string& text) {
  std::string crlf{char(s_[3]), char(s_[4])};
  // Info is framed like a verbose result, or only followed by CR LF in numeric mode; Q1 does not
  // suppress it.
  Emit(verbose_ ? crlf + text + crlf : text + crlf);
}

int ModemCore::ConnectCode() const {
  // X0, or a terminal below 1200 baud, gets plain CONNECT; otherwise the speed picks the code,
  // e.g. 1200 gives CONNECT 1200 (5) and 9600 gives CONNECT 2400 (10).
  if (xLevel_ == 0 || terminalSpeed_ < 1200) return kResultConnect;
  return terminalSpeed_ < 2400 ? kResultConnect1200 : kResultConnect2400;
}

void ModemCore::FromTerminal(uint8_t c, int64_t now) {
  switch (mode_) {
    case Mode::kCommand:
    case Mode::kOnlineCommand:
      CommandByte(c, now);
      break;
    case Mode::kDialing:
      // Any key stops a call that is being placed.
      phone_.HangUp();
      mode_ = Mode::kCommand;
      Result(kResultNoCarrier);
      break;
    case Mode::kOnline:
      DataByte(c, now);
      break;
  }
}

void ModemCore::CommandByte(uint8_t c, int64_t now) {
  // Echo comes before parsing, so the carriage return that ends a line is echoed ahead of the
  // answer.
  if (echo_) Emit(std::string(1, char(c)));
  switch (FeedAtLine(line_, c, s_[3], s_[5])) {
    case AtLineEvent::kLine: {
      std::string body = line_.body;
      ExecuteLine(body, line_.overflow, now);
      break;
    }
    case AtLineEvent::kRepeat:
      // A/ replays lastLine_, the body of the previous line, whatever its outcome was.
      ExecuteLine(lastLine_, false, now);
      break;
    case AtLineEvent::kNone:
      break;
  }
}

void ModemCore::DataByte(uint8_t c, int64_t now) {
  // The guard time in ms is S12 times 20, e.g. 50 gives 1000 ms. quietBefore allows one host tick
  // of slack, so a pause one tick short of the guard time still counts as quiet.
  int64_t guard = int64_t(s_[12]) * 20;
  bool quietBefore = now - lastTerminalByte_ + kTickSlackMs >= guard;
  bool withinGuard = guard == 0 || now - lastTerminalByte_ < guard;
  // An escape character above 127 disables the escape. The first one counts only after a quiet
  // guard time, and the second and third only if each arrives within the guard time of the one
  // before; any other byte resets the count.
  if (s_[2] <= 127 && c == s_[2]) {
    if (plusCount_ >= 1 && plusCount_ < 3 && withinGuard) ++plusCount_;
    else plusCount_ = quietBefore ? 1 : 0;
  } else {
    plusCount_ = 0;
  }
  lastTerminalByte_ = now;
  // Escape characters are still sent to the far end; the switch to command mode comes later, from
  // Tick.
  phone_.Send(&c, 1);
}

// The think delay starts before anything is emitted, so every answer of this line, ERROR included,
// is held in pending_. Commands run left to right. The first error ends the line with ERROR, and
// kDone ends it without OK because the command has already given its own result or, for D, gives
// it later.
void ModemCore::ExecuteLine(const std::string& body, bool overflow, int64_t now) {
  lastLine_ = body;
  pendingActive_ = true;
  pendingAt_ = now + kThinkMs;
  std::vector<AtCommand> commands;
  if (overflow || !ParseAtCommands(body, &commands)) {
    Result(kResultError);
    return;
  }
  for (const AtCommand& c : commands) {
    Step step = Run(c, now);
    if (step == Step::kError) {
      Result(kResultError);
      return;
    }
    if (step == Step::kDone) return;
  }
  Result(kResultOk);
}

ModemCore::Step ModemCore::Run(const AtCommand& c, int64_t now) {
  if (c.amp) return RunAmpersand(c);
  int n = ArgOf(c);
  // Out-of-range values give ERROR and leave the field unchanged; e.g. X5 fails, while X3 sets
  // xLevel_ to 3.
  auto setting = [&](int& field, int most) {
    if (n > most) return Step::kError;
    field = n;
    return Step::kNext;
  };
  auto flag = [&](bool& field) {
    if (n > 1) return Step::kError;
    field = n == 1;
    return Step::kNext;
  };
  switch (c.name) {
    case 'A': return Answer(now);
    case 'B': return setting(modulation_, 1);
    case 'D':
      // Dialing is refused while carrier is up, and a ringing call is dropped first. The deadline
      // adds the think time, so the S7 seconds count from when the answer shows; e.g. S7=30 gives
      // now+30150 ms.
      if (Carrier()) return Step::kError;
      if (ringing_) DropCall();
      mode_ = Mode::kDialing;
      dialDeadline_ = now + kThinkMs + int64_t(s_[7]) * 1000;
      phone_.Dial(c.dial);
      return Step::kDone;
    case 'E': return flag(echo_);
    case 'H':
      if (n > 1) return Step::kError;
      // H1 is accepted and does nothing.
      if (n == 0) DropCall();
      return Step::kNext;
    case 'I':
      if (n > 7) return Step::kError;
      // I0 reports 2400, and I1 to I7 all give the same fixed text.
      Info(n == 0 ? "2400" : "QUOREL virtual modem");
      return Step::kNext;
    case 'L': return setting(volume_, 3);
    case 'M': return setting(speaker_, 3);
    case 'O':
      if (n > 1) return Step::kError;
      // O is valid only after an escape; in command mode it answers NO CARRIER and ends the line.
      if (mode_ != Mode::kOnlineCommand) {
        Result(kResultNoCarrier);
        return Step::kDone;
      }
      GoOnline(now);
      return Step::kDone;
    case 'P':
    case 'T': return Step::kNext;
    case 'Q': return flag(quiet_);
    case 'S': {
      // A bare S, "=" or "?" uses the register selected last, e.g. S7 on one line and then =45 on
      // a later line sets S7. Setting S3, S4 or S5 changes the characters used for later output
      // and line editing.
      int reg = c.reg >= 0 ? c.reg : selected_;
      if (reg > 255) return Step::kError;
      selected_ = reg;
      if (c.set) {
        if (c.value > 255) return Step::kError;
        s_[size_t(reg)] = uint8_t(c.value);
      }
      if (c.query) {
        char text[8];
        // Query answers are three digits, e.g. 030 for S7 at its default.
        std::snprintf(text, sizeof text, "%03d", s_[size_t(reg)]);
        Info(text);
      }
      return Step::kNext;
    }
    case 'V': return flag(verbose_);
    case 'X': return setting(xLevel_, 4);
    case 'Z':
      if (n > 1) return Step::kError;
      // Z prints OK itself, under the reset settings, and ends the line so that later commands on
      // it are not run.
      DropCall();
      Reset();
      Result(kResultOk);
      return Step::kDone;
  }
  return Step::kError;
}

// &F resets the settings but keeps the call and lets the line continue; &C, &D, &K and &W accept 0
// to 9 and change nothing.
ModemCore::Step ModemCore::RunAmpersand(const AtCommand& c) {
  int n = ArgOf(c);
  switch (c.name) {
    case 'L':
      if (n > 1) return Step::kError;
      leased_ = n;
      return Step::kNext;
    case 'F':
      if (n > 0) return Step::kError;
      Reset();
      return Step::kNext;
    case 'C':
    case 'D':
    case 'K':
    case 'W':
      return n > 9 ? Step::kError : Step::kNext;
  }
  return Step::kError;
}

ModemCore::Step ModemCore::Answer(int64_t now) {
  // ATA with nothing ringing, or a call the phone cannot take, ends with NO CARRIER.
  if (!ringing_ || !phone_.Answer()) {
    ringing_ = false;
    Result(kResultNoCarrier);
    return Step::kDone;
  }
  ringing_ = false;
  s_[1] = 0;
  GoOnline(now);
  return Step::kDone;
}

void ModemCore::GoOnline(int64_t now) {
  mode_ = Mode::kOnline;
  // The guard clock starts at CONNECT, so a "+" typed straight after it is not treated as preceded
  // by silence.
  lastTerminalByte_ = now;
  plusCount_ = 0;
  Result(ConnectCode());
}

void ModemCore::DropCall() {
  // The phone is told to hang up only when there is something to drop, but the modem always
  // returns to command mode and clears the ring and escape state.
  if (Carrier() || ringing_ || mode_ == Mode::kDialing) phone_.HangUp();
  mode_ = Mode::kCommand;
  ringing_ = false;
  s_[1] = 0;
  plusCount_ = 0;
}

void ModemCore::Tick(int64_t now) {
  // The held answer is released first, so any NO CARRIER, OK or RING produced later in this call
  // goes straight into out_ after it.
  if (pendingActive_ && now >= pendingAt_) {
    pendingActive_ = false;
    out_ += pending_;
    pending_.clear();
  }
  // On a dial time-out the modem hangs up itself, because the abandoned attempt's CallFailed is
  // ignored.
  if (mode_ == Mode::kDialing && now >= dialDeadline_) {
    kit::LogEvent("modem: no carrier within %d s (S7)", int(s_[7]));
    phone_.HangUp();
    mode_ = Mode::kCommand;
    Result(kResultNoCarrier);
  }
  // Three escape characters followed by a further silent guard time switch to online command mode;
  // carrier stays up, and the line assembler starts fresh.
  if (mode_ == Mode::kOnline && plusCount_ == 3 && now - lastTerminalByte_ >= int64_t(s_[12]) * 20) {
    plusCount_ = 0;
    mode_ = Mode::kOnlineCommand;
    line_ = AtLineState{};
    Result(kResultOk);
  }
  // RING repeats every kRingPeriodMs, and S1 stops at 255. With S0 nonzero, the ring that brings
  // S1 up to S0 answers, e.g. S0=2 answers on the second RING.
  if (ringing_ && now >= nextRing_) {
    Result(kResultRing);
    if (s_[1] < 255) ++s_[1];
    nextRing_ = now + kRingPeriodMs;
    if (s_[0] > 0 && s_[1] >= s_[0]) Answer(now);
  }
}

int64_t ModemCore::NextEvent() const {
  int64_t next = -1;
  // Takes the minimum of the active deadlines, with -1 meaning none; a deadline already past is
  // returned as it is.
  auto consider = [&](int64_t t) { next = next < 0 ? t : std::min(next, t); };
  if (pendingActive_) consider(pendingAt_);
  if (mode_ == Mode::kDialing) consider(dialDeadline_);
  if (mode_ == Mode::kOnline && plusCount_ == 3) consider(lastTerminalByte_ + int64_t(s_[12]) * 20);
  if (ringing_) consider(nextRing_);
  return next;
}

void ModemCore::CallConnected(int64_t now) {
  // A connection that completes after the modem has left dialing (key press, time-out or hang-up)
  // is hung up rather than reported.
  if (mode_ != Mode::kDialing) {
    phone_.HangUp();
    return;
  }
  GoOnline(now);
}

void ModemCore::CallFailed(int64_t) {
  // A failure after the dial was abandoned is ignored, because its result was already given.
  if (mode_ != Mode::kDialing) return;
  mode_ = Mode::kCommand;
  Result(kResultNoCarrier);
}

bool ModemCore::IncomingCall(int64_t now) {
  // A call is accepted only in command mode with no ring under way; nextRing_ = now makes the
  // first RING come at the next Tick.
  if (mode_ != Mode::kCommand || ringing_) return false;
  ringing_ = true;
  s_[1] = 0;
  nextRing_ = now;
  return true;
}

void ModemCore::CallerGone() {
  ringing_ = false;
  s_[1] = 0;
}

void ModemCore::FarEndClosed() {
  // Ignored unless carrier is up; otherwise it clears the escape and line state and reports NO
  // CARRIER.
  if (!Carrier()) return;
  mode_ = Mode::kCommand;
  plusCount_ = 0;
  line_ = AtLineState{};
  Result(kResultNoCarrier);
}

void ModemCore::FromFarEnd(const uint8_t* p, size_t n) {
  // Behind a result code still held back, so CONNECT always comes before the data.
  if (mode_ == Mode::kOnline) (pendingActive_ ? pending_ : out_).append(reinterpret_cast<const char*>(p), n);
}

bool ModemCore::RoomForFarEnd() const {
  // Held answers count as well as output, so reading from the far end stops once kOutputLimit
  // bytes wait; the check comes before each read, so a single read can overshoot it.
  return mode_ == Mode::kOnline && out_.size() + pending_.size() < kOutputLimit;
}

}  // namespace modem
