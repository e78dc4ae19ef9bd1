// The virtual modem's behaviour, as a Hayes-compatible modem shows it to the terminal:
// command state (AT commands, echo, result codes in words or numbers), dialing, ringing
// and answering, the data state with the "+++" escape after the S12 guard time, the
// online command state, and the S-registers. It is pure logic: the terminal's bytes come
// in through FromTerminal, bytes for the terminal collect in Output(), the telephone line
// is a ModemPhone, and time is given by the caller in milliseconds.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "modem/modem_parser.hh"

namespace modem {

// The telephone side as the modem uses it. Outcomes come back through the ModemCore calls
// below, never from inside these calls.
class ModemPhone {
 public:
  virtual ~ModemPhone() = default;
  virtual void Dial(const std::string& dialString) = 0;  // then CallConnected or CallFailed
  virtual bool Answer() = 0;                             // takes the ringing call
  virtual void HangUp() = 0;                             // drops the call, the attempt or the caller
  virtual void Send(const uint8_t* p, size_t n) = 0;     // data for the far end
  virtual bool CanSend() const { return true; }
  virtual void SendBreak() {}
};

enum ResultCode : int {
  kResultOk = 0,
  kResultConnect = 1,
  kResultRing = 2,
  kResultNoCarrier = 3,
  kResultError = 4,
  kResultConnect1200 = 5,
  kResultConnect2400 = 10,
};

class ModemCore {
 public:
  enum class Mode { kCommand, kDialing, kOnline, kOnlineCommand };

  explicit ModemCore(ModemPhone& phone);

  // Terminal side. TakesInput is false while the answer to a command line is still coming
  // (the modem "thinks" a little, as real ones do) or the far end cannot take more data.
  bool TakesInput(int64_t now) const;
  void FromTerminal(uint8_t c, int64_t now);
  std::string& Output() { return out_; }
  void SetTerminalSpeed(int baud) { terminalSpeed_ = baud; }

  // Timers: answers due, dial time-out (S7), the escape guard time (S12), rings.
  void Tick(int64_t now);
  // When the next timer is due, or -1 when none runs.
  int64_t NextEvent() const;

  // Telephone side.
  void CallConnected(int64_t now);
  void CallFailed(int64_t now);
  bool IncomingCall(int64_t now);  // false: busy, the caller is turned away
  void CallerGone();
  void FarEndClosed();
  void FromFarEnd(const uint8_t* p, size_t n);
  bool RoomForFarEnd() const;

  bool Carrier() const { return mode_ == Mode::kOnline || mode_ == Mode::kOnlineCommand; }
  Mode mode() const { return mode_; }
  bool Ringing() const { return ringing_; }
  uint8_t Register(int n) const { return s_[size_t(n & 0xFF)]; }

  static constexpr int64_t kThinkMs = 150;       // from the end of a command line to its answer
  static constexpr int64_t kRingPeriodMs = 6000;
  static constexpr size_t kOutputLimit = 4096;   // far-end data held for the terminal

 private:
  enum class Step { kNext, kError, kDone };
  void Reset();
  void CommandByte(uint8_t c, int64_t now);
  void DataByte(uint8_t c, int64_t now);
  void ExecuteLine(const std::string& body, bool overflow, int64_t now);
  Step Run(const AtCommand& c, int64_t now);
  Step RunAmpersand(const AtCommand& c);
  Step Answer(int64_t now);
  void GoOnline(int64_t now);
  void DropCall();
  void Emit(const std::string& text);
  void Result(int code);
  void Info(const std::string& text);
  int ConnectCode() const;

  ModemPhone& phone_;
  Mode mode_ = Mode::kCommand;
  std::array<uint8_t, 256> s_{};
  bool echo_ = true, verbose_ = true, quiet_ = false;
  int xLevel_ = 4, speaker_ = 1, volume_ = 2, modulation_ = 1, leased_ = 0;
  int selected_ = 0;  // the S-register named last
  int terminalSpeed_ = 2400;

  AtLineState line_;
  std::string lastLine_;
  std::string out_;
  std::string pending_;      // the answer of the last command line, due at pendingAt_
  bool pendingActive_ = false;
  int64_t pendingAt_ = 0;

  int64_t dialDeadline_ = 0;
  int64_t lastTerminalByte_ = 0;
  int plusCount_ = 0;
  bool ringing_ = false;
  int64_t nextRing_ = 0;
};

}  // namespace modem
