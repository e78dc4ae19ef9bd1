// Serial ports COM1..COM4, as the program drives them: open a port with receive and
// transmit rings, set its line parameters, queue bytes and poll for received ones.
// Nothing here ever blocks: bytes move between the line and the rings whenever the
// host polls (the line's descriptor is registered with the host) and at every call.
//
// A port is reached through the environment variable QUOREL_COMn:
//   a device path   a tty (termios, raw), locked with a UUCP lock file and TIOCEXCL
//   modem           the built-in virtual modem
//   tcp:HOST:PORT   a raw TCP byte stream
// Defaults: COM1 modem, COM2 /dev/ttyS0, COM3 /dev/ttyUSB0, COM4 /dev/ttyACM0.
//
// Every operation returns a result code (serial::kOk = 0). Ports are numbered 1..4.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace kit {

class Host;
class SerialLine;

struct LineParameters {
  uint16_t baudRate = 2400;  // one of serial::kRates
  uint16_t parity = 0;       // 0 none, 1 even, 2 odd, 3 mark, 4 space
  uint16_t dataBits = 8;     // 5..8
  uint16_t stopBits = 1;     // 1..2
  uint8_t softFlowA = 0;     // obey XON/XOFF from the far end (both on = XON/XOFF)
  uint8_t softFlowB = 0;     // send XON/XOFF when our side fills up
  uint8_t switch7 = 0;       // kept, no effect
  uint8_t switch8 = 0;       // kept, no effect
  uint8_t ctsFlow = 0;       // RTS/CTS hardware flow control
  bool operator==(const LineParameters&) const = default;
};

namespace serial {

// Result codes.
constexpr int kOk = 0;
constexpr int kNotOpen = 1;
constexpr int kInvalidPort = 2;         // no such device, or QUOREL_COMn names nothing usable
constexpr int kBadArgument = 3;
constexpr int kCannotOpen = 4;          // held by another program, no permission, refused
constexpr int kInvalidPortNumber = 6;   // not 1..4
constexpr int kLineLost = 7;
constexpr int kBufferFull = 8;
constexpr int kAlreadyOpen = 9;
constexpr int kNothingWaiting = 10;
constexpr int kTimedOut = 11;

// Status word of ReadChar, ReadBlock and InputCount. The bits under kErrorMask are line
// errors. They are reported once by the next ReadChar or ReadBlock (InputCount shows them
// without clearing them); kLost stays set while the line is gone.
constexpr uint16_t kOverflow = 0x01;    // received bytes were lost
constexpr uint16_t kBreak = 0x10;       // a break came in
constexpr uint16_t kLineError = 0x20;   // a byte came with a framing or parity error
constexpr uint16_t kLost = 0x80;        // the device vanished or the connection closed
constexpr uint16_t kErrorMask = 0xF3;

// Modem status byte of ModemLineStatus (the PC layout).
constexpr uint8_t kCarrier = 0x80, kRingIndicator = 0x40, kDataSetReady = 0x20, kClearToSend = 0x10;
constexpr uint8_t kCarrierChanged = 0x08, kRingEnded = 0x04, kDsrChanged = 0x02, kCtsChanged = 0x01;
// Line status byte of ModemLineStatus.
constexpr uint8_t kDataReady = 0x01, kOverrunSeen = 0x02, kFramingSeen = 0x08, kBreakSeen = 0x10,
                  kTransmitRoom = 0x20, kTransmitIdle = 0x40, kLineGone = 0x80;

// The nine line speeds; a speed's place here is its rate index.
inline constexpr std::array<uint16_t, 9> kRates = {110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200};
// The rate index (0..8) of a speed, or -1.
int RateIndex(int baudRate);

}  // namespace serial

struct ModemLines {
  uint8_t line = 0;
  uint8_t modem = 0;
};

class SerialKit {
 public:
  explicit SerialKit(Host& host);
  ~SerialKit();
  SerialKit(const SerialKit&) = delete;
  SerialKit& operator=(const SerialKit&) = delete;

  // Opens a port with rings of the given sizes. irq (0..7, 0 = standard) and baseAddress are
  // kept only. Codes: 2 no such line, 4 cannot open, 6 bad port number, 9 already open. A port
  // whose line was lost is opened afresh. A new port starts at 2400 bit/s, 8 data bits, 1 stop
  // bit, no parity, no flow control.
  int OpenPort(int port, int receiveSize, int transmitSize, int irq, uint16_t baseAddress);
  // Sends what is still queued (briefly), drops the rest, restores a device's own settings and
  // closes.
  int ClosePort(int port);

  // Applies all parameters in one step; a value outside its range gives kBadArgument and
  // changes nothing.
  int SetLineParameters(int port, const LineParameters& p);
  // What the line accepted (a device is read back from the driver).
  int GetLineParameters(int port, LineParameters* p);
  // 1 rate index 0..8, 2 parity, 3 data bits - 5, 4 stop bits - 1, 5..9 the switches (1 = on).
  int GetLineParameter(int port, int number, int* value);

  // Queues one byte. While the transmit ring is full it waits for room, up to the time the line
  // needs to drain the ring (1 s to 3000 s); kBufferFull only when none came by then.
  int SendChar(int port, uint8_t byte);
  // Queues buffer[first-1 .. last-1] (positions count from 1). Each try queues what fits; while
  // bytes remain it waits, up to the time the line needs to drain the ring (1 s to 3000 s) or
  // until there is room for the rest, and tries again. kTimedOut when mostTries ran out.
  int SendBlock(int port, const uint8_t* buffer, int first, int last, int mostTries, int* triesMade);
  // Queues all n bytes if they fit now, else none (kBufferFull). Never waits: for answers the
  // far end asks for, which must not hold the program up when it does not read.
  int SendIfRoom(int port, const uint8_t* bytes, size_t n);

  // Never waits: kOk with a byte, or kNothingWaiting.
  int ReadChar(int port, uint8_t* byte, uint16_t* status);
  // Takes up to count bytes: kOk when some came, kNothingWaiting when none.
  int ReadBlock(int port, int count, uint8_t* buffer, int* taken, int* stillWaiting, uint16_t* status);
  int InputCount(int port, int* waiting, uint16_t* status);
  int DiscardInput(int port);
  int DiscardOutput(int port);
  // Holds the line in break for the given ticks (the host keeps running meanwhile).
  int SendBreak(int port, int ticks);
  // Line and modem status bytes; a device without modem lines shows no carrier.
  ModemLines ModemLineStatus(int port);

  // Why the last open failed or the line was lost (the system's error text), for messages.
  std::string ErrorText(int port) const;
  // The line QUOREL_COMn names for the port (its default when unset).
  static std::string LineName(int port);
  bool IsOpen(int port) const;

 private:
  struct Port;
  Port* Get(int port) const;
  void Pump(Port& p);
  // Waits in the host until need bytes fit in the transmit ring or the drain time is up.
  void WaitForRoom(Port& p, size_t need);
  void Forget(Port& p);
  Host& host_;
  std::array<std::unique_ptr<Port>, 4> ports_;
  std::array<std::string, 4> errors_;
};

std::unique_ptr<SerialKit> MakeSerialKit(Host& host);

}  // namespace kit
