// One way of reaching a serial port: a tty device, the virtual modem or a TCP stream.
// The port owns the rings; a line moves bytes between them and the outside without
// blocking, and says which poll events it waits for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kit/serial/serial.hh"
#include "kit/serial/serial_ring.hh"

namespace kit {

class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // The descriptor the host polls for this line, or -1.
  virtual int Fd() const = 0;
  // Poll events wanted now (0 = leave the descriptor alone this round). Asked before every host
  // poll; a line with timers of its own may run them here.
  virtual short Wanted(ByteRing& rx, ByteRing& tx, uint16_t& status) = 0;
  // Sends from tx and receives into rx what can move without blocking; sets status bits.
  virtual void Pump(ByteRing& rx, ByteRing& tx, uint16_t& status) = 0;
  // The host's poll found the descriptor ready with these events.
  virtual void Ready(short revents, ByteRing& rx, ByteRing& tx, uint16_t& status) { Pump(rx, tx, status); }
  virtual bool Lost() const = 0;
  virtual std::string Error() const = 0;

  // Applies the parameters (already checked) and returns what the line accepted.
  virtual LineParameters Apply(const LineParameters& p) = 0;
  virtual LineParameters Current() = 0;
  // Modem status bits (serial::kCarrier ...), without the change bits.
  virtual uint8_t ModemBits() = 0;
  // Bytes handed to the line but not yet on the wire.
  virtual int Unsent() { return 0; }
  virtual void SetBreak(bool on) = 0;
  virtual void FlushInput() = 0;
  virtual void FlushOutput() = 0;
};

// Each returns null with a result code and an error text when the line cannot be opened.
std::unique_ptr<SerialLine> OpenTtyLine(const std::string& path, int* code, std::string* error);
// The TCP connect waits in the host (at most 3 s), so keys and the display are served meanwhile.
std::unique_ptr<SerialLine> OpenTcpLine(Host& waiter, const std::string& host, const std::string& port, int* code,
                                        std::string* error);
// The line named "modem" is the built-in modem, which lives above the kit: the program hands
// the kit its opener at start. Without one, "modem" is no usable line.
using ModemLineOpener = std::unique_ptr<SerialLine> (*)(Host& host, int* code, std::string* error);
void SetModemLineOpener(ModemLineOpener open);

}  // namespace kit
