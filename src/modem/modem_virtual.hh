// The virtual modem as one piece: its command state machine on a TCP telephone line. The
// serial kit runs it in-process behind "modem"; quorel-modem runs it on a pty.
#pragma once

#include <cstdint>
#include <string>

#include "modem/modem_core.hh"
#include "modem/modem_phone.hh"
#include "kit/serial/serial_ring.hh"

namespace modem {

class VirtualModem {
 public:
  VirtualModem() : core_(phone_) { phone_.Attach(&core_); }

  // The one descriptor to poll; ready means Run has work.
  int PollFd() const { return phone_.PollFd(); }
  // Runs the modem at time now (ms): takes the terminal's bytes from fromTerminal while it
  // accepts them, runs its timers and the telephone line, and moves what it has for the
  // terminal into toTerminal as far as there is room.
  void Run(int64_t now, kit::ByteRing& fromTerminal, kit::ByteRing& toTerminal);
  // When Run should be called again at the latest (-1: only when the descriptor is ready).
  int64_t NextWake(int64_t now) const;
  // Drops what is on its way to the terminal.
  void DropOutput() { core_.Output().clear(); }

  bool Carrier() const { return core_.Carrier(); }
  void SetTerminalSpeed(int baud) { core_.SetTerminalSpeed(baud); }
  void SendBreak() { phone_.SendBreak(); }
  std::string ListenError() const { return phone_.ListenError(); }
  const ModemCore& core() const { return core_; }

 private:
  TcpPhone phone_;
  ModemCore core_;
};

}  // namespace modem
