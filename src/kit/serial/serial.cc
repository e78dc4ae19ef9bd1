/*
 * Implements the four serial ports. Each open port pairs a SerialLine with a receive ring, a
 * transmit ring and a status word that keeps its bits between reads. The line is chosen from the
 * port's name: the built-in modem, tcp:HOST:PORT, or a tty path. Bytes move when the host's poll
 * finds the line's descriptor ready through an IoWatch, and every call pumps the line as well.
 * Send calls queue into tx and may wait in the host for room. Reads take from rx and clear every
 * status bit except kLost. ClosePort drains the output briefly before it destroys the port.
 */
#include "kit/serial/serial.hh"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "kit/host/host.hh"
#include "kit/serial/serial_line.hh"
#include "kit/serial/tcp_socket.hh"

namespace kit {

namespace serial {

// The search is linear, so 9600 gives 7 and 14400 gives -1.
int RateIndex(int baudRate) {
  for (size_t i = 0; i < kRates.size(); ++i)
    if (kRates[i] == baudRate) return int(i);
  return -1;
}

}  // namespace serial

namespace {

// Set by SetModemLineOpener; while it is null, a line named "modem" cannot be opened.
ModemLineOpener modemOpener = nullptr;

// Indexed by port - 1 and used when the port's environment variable is unset.
constexpr const char* kDefaultLines[4] = {"modem", "/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM0"};

// Checks the rate against kRates and checks parity, data bits and stop bits; the flow-control and
// switch bytes pass through unchecked.
bool ValidParameters(const LineParameters& p) {
  return serial::RateIndex(p.baudRate) >= 0 && p.parity <= 4 && p.dataBits >= 5 && p.dataBits <= 8 &&
         p.stopBits >= 1 && p.stopBits <= 2;
}

// Every failure path sets both *code and *error before it returns null.
std::unique_ptr<SerialLine> OpenLine(Host& host, const std::string& lineName, int* code, std::string* error) {
  if (lineName == "modem") {
    if (modemOpener) return modemOpener(host, code, error);
    *error = "the built-in modem is not part of this program";
    *code = serial::kInvalidPort;
    return nullptr;
  }
  // rfind at position 0 is a starts-with test; the rest after "tcp:" is split into host and port,
  // and an empty host is refused.
  if (lineName.rfind("tcp:", 0) == 0) {
    std::string h, p;
    if (!SplitHostPort(std::string_view(lineName).substr(4), &h, &p, nullptr) || h.empty()) {
      *error = lineName + ": expected tcp:HOST:PORT";
      *code = serial::kInvalidPort;
      return nullptr;
    }
    return OpenTcpLine(host, h, p, code, error);
  }
  if (lineName.empty()) {
    *error = "no line named";
    *code = serial::kInvalidPort;
    return nullptr;
  }
  return OpenTtyLine(lineName, code, error);
}

}  // namespace

void SetModemLineOpener(ModemLineOpener open) { modemOpener = open; }

struct SerialKit::Port {
  Port(size_t rxSize, size_t txSize) : rx(rxSize), tx(txSize) {}
  std::unique_ptr<SerialLine> line;
  ByteRing rx, tx;
  // Bits set by the line (kOverflow, kBreak, kLineError, kLost); ReadChar, ReadBlock and
  // DiscardInput clear all of them except kLost.
  uint16_t status = 0;
  LineParameters params;
  int irq = 0;
  uint16_t baseAddress = 0;
  // The modem line bits as of the open or the last ModemLineStatus call; change bits are computed
  // against this value.
  uint8_t lastModem = 0;
  std::unique_ptr<IoWatch> watch;  // last, so that it goes before the line it calls
};

SerialKit::SerialKit(Host& host) : host_(host) {}

// ClosePort on a closed port only returns kNotOpen, so closing all four is harmless.
SerialKit::~SerialKit() {
  for (int i = 1; i <= 4; ++i) ClosePort(i);
}

// The environment is read on every call, and OpenPort calls this on every open, so a changed
// variable takes effect at the next open.
std::string SerialKit::LineName(int port) {
  if (port < 1 || port > 4) return "";
  std::string var = "QUOREL_COM" + std::to_string(port);
  const char* v = std::getenv(var.c_str());
  return v ? v : kDefaultLines[port - 1];
}

// Returns null both for a number outside 1..4 and for a closed port; callers check the range again
// to tell the two apart.
SerialKit::Port* SerialKit::Get(int port) const {
  if (port < 1 || port > 4) return nullptr;
  return ports_[size_t(port - 1)].get();
}

bool SerialKit::IsOpen(int port) const { return Get(port) != nullptr; }

std::string SerialKit::ErrorText(int port) const {
  if (port < 1 || port > 4) return "no such port";
  Port* p = Get(port);
  // For a lost line, the line's own error text takes the place of the text saved by the last
  // failed open.
  if (p && p->line->Lost()) return p->line->Error();
  return errors_[size_t(port - 1)];
}

void SerialKit::Pump(Port& p) { p.line->Pump(p.rx, p.tx, p.status); }

void SerialKit::WaitForRoom(Port& p, size_t need) {
  // As long as the line needs to drain the ring at its speed, at least a second.
  int bitsPerByte = p.params.dataBits + p.params.stopBits + (p.params.parity ? 2 : 1);
  // A 1024-byte ring at 2400 bit/s and 10 bits per byte gives 1024*10*1000/2400 = 4266 ms; the max
  // keeps a zero rate from dividing by zero.
  long ms = long(p.tx.Size()) * bitsPerByte * 1000 / std::max<int>(p.params.baudRate, 1);
  ms = std::clamp(ms, 1000L, 3000000L);
  // The extra tick stops a start that falls partway through a tick from cutting the wait short.
  uint32_t ticks = uint32_t(TicksOfMs(ms) + 1);
  uint32_t start = host_.Ticks();
  // Ends on timeout, on enough room or on a lost line; Idle lets the host run between pumps.
  while (TicksSince(host_, start) < ticks && p.tx.Space() < need && !p.line->Lost()) {
    host_.Idle();
    Pump(p);
  }
}

// A live port is refused, while a port whose line was lost is closed and opened again.
int SerialKit::OpenPort(int port, int receiveSize, int transmitSize, int irq, uint16_t baseAddress) {
  if (port < 1 || port > 4) return serial::kInvalidPortNumber;
  if (Port* open = Get(port)) {
    if (!open->line->Lost()) return serial::kAlreadyOpen;
    ClosePort(port);
  }
  std::string& error = errors_[size_t(port - 1)];
  if (receiveSize < 1 || transmitSize < 1 || irq < 0 || irq > 7) {
    error = "bad buffer sizes or interrupt line";
    return serial::kInvalidPort;
  }
  int code = serial::kCannotOpen;
  error.clear();
  std::unique_ptr<SerialLine> line = OpenLine(host_, LineName(port), &code, &error);
  // An opener that fails without setting a code is still reported as kCannotOpen.
  if (!line) return code == serial::kOk ? serial::kCannotOpen : code;

  auto p = std::make_unique<Port>(size_t(receiveSize), size_t(transmitSize));
  p->line = std::move(line);
  p->irq = irq;
  p->baseAddress = baseAddress;
  // The line starts from the default LineParameters, and the port keeps what the line accepted.
  p->params = p->line->Apply(LineParameters{});
  p->lastModem = p->line->ModemBits();  // changes count from the open
  // The raw pointer stays valid for the watch callbacks because the Port moves into ports_ by
  // unique_ptr and its address does not change.
  Port* raw = p.get();
  IoSources* io = &host_.Io();
  // A line without a descriptor gets no watch, so its bytes move only when calls pump it.
  if (raw->line->Fd() >= 0)
    raw->watch = std::make_unique<IoWatch>(
        host_.Io(), raw->line->Fd(),
        [raw, io] {
          // A line that pumps while asked (the built-in modem) may take in bytes that its
          // descriptor will not report again: the poll must not sleep over them.
          const size_t before = raw->rx.Size();
          const uint16_t status = raw->status;
          short want = raw->line->Wanted(raw->rx, raw->tx, raw->status);
          if (raw->rx.Size() > before || raw->status != status) io->WakeNow();
          return want;
        },
        [raw](short revents) { raw->line->Ready(revents, raw->rx, raw->tx, raw->status); });
  ports_[size_t(port - 1)] = std::move(p);
  return serial::kOk;
}

int SerialKit::ClosePort(int port) {
  Port* p = Get(port);
  // Reports 6 for a number outside 1..4 and 1 for a closed port; the calls below follow the same
  // pattern.
  if (!p) return port < 1 || port > 4 ? serial::kInvalidPortNumber : serial::kNotOpen;
  // Let what is queued (in the ring and in the driver) go out, but never hold the program up
  // for long.
  for (int i = 0; i < 20 && !p->line->Lost(); ++i) {
    // Up to 20 rounds of a pump and a 10 ms poll, about 200 ms at most, ending early once the ring
    // and the driver's queue are both empty.
    Pump(*p);
    if ((p->tx.Empty() && p->line->Unsent() == 0) || p->line->Fd() < 0) break;
    // Asks for POLLOUT only while the ring holds bytes; with an empty ring the poll is just a 10
    // ms sleep while the driver's queue drains.
    pollfd pf{p->line->Fd(), short(p->tx.Empty() ? 0 : POLLOUT), 0};
    poll(&pf, 1, 10);
  }
  // What a line held by flow control still has queued would hold close() for the driver's
  // closing wait (30 s).
  p->line->FlushOutput();
  // Resetting destroys the watch first, since it is the last member, and the line last.
  ports_[size_t(port - 1)].reset();
  return serial::kOk;
}

int SerialKit::SetLineParameters(int port, const LineParameters& lp) {
  Port* p = Get(port);
  if (!p) return port < 1 || port > 4 ? serial::kInvalidPortNumber : serial::kNotOpen;
  // Parameters are checked before the line sees them, so a refused call changes nothing.
  if (!ValidParameters(lp)) return serial::kBadArgument;
  p->params = p->line->Apply(lp);
  return serial::kOk;
}

int SerialKit::GetLineParameters(int port, LineParameters* out) {
  Port* p = Get(port);
  if (!p) return port < 1 || port > 4 ? serial::kInvalidPortNumber : serial::kNotOpen;
  // The cached params are refreshed from the line, so WaitForRoom times its waits by what the line
  // reports.
  p->params = p->line->Current();
  *out = p->params;
  return serial::kOk;
}

int SerialKit::GetLineParameter(int port, int number, int* value) {
  LineParameters lp;
  int code = GetLineParameters(port, &lp);
  if (code != serial::kOk) return code;
  // Each field is given as an index: 9600 bit/s gives 7, 7 data bits give 2 and 2 stop bits give
  // 1.
  switch (number) {
    case 1: *value = serial::RateIndex(lp.baudRate); break;
    case 2: *value = lp.parity; break;
    case 3: *value = lp.dataBits - 5; break;
    case 4: *value = lp.stopBits - 1; break;
    case 5: *value = lp.softFlowA ? 1 : 0; break;
    case 6: *value = lp.softFlowB ? 1 : 0; break;
    case 7: *value = lp.switch7 ? 1 : 0; break;
    case 8: *value = lp.switch8 ? 1 : 0; break;
    case 9: *value = lp.ctsFlow ? 1 : 0; break;
    default: return serial::kBadArgument;
  }
  // A rate missing from kRates gives -1 from RateIndex and so kBadArgument.
  return *value < 0 ? serial::kBadArgument : serial::kOk;
}

int SerialKit::SendChar(int port, uint8_t byte) {
  Port* p = Get(port);
  if (!p) return port < 1 || port > 4 ? serial::kInvalidPortNumber : serial::kNotOpen;
  if (p->line->Lost()) return serial::kLineLost;
  // A pump may free room cheaply, so it comes before any wait.
  if (p->tx.Full()) Pump(*p);
  // Callers count on the byte being queued: wait for room as SendBlock does.
  if (p->tx.Full()) WaitForRoom(*p, 1);
  // The wait may have ended because the line was lost.
  if (p->line->Lost()) return serial::kLineLost;
  // kBufferFull comes only when the wait timed out with the ring still full.
  if (!p->tx.Push(byte)) return serial::kBufferFull;
  // Pumping at once starts the byte out without waiting for the next host poll.
  Pump(*p);
  return serial::kOk;
}

int SerialKit::SendBlock(int port, const uint8_t* buffer, int first, int last, int mostTries, int* triesMade) {
  *triesMade = 0;
  Port* p = Get(port);
  if (!p) return port < 1 || port > 4 ? serial::kInvalidPortNumber : serial::kNotOpen;
  // first counts from 1, and last may be first - 1 for an empty block; first 3 and last 5 send
  // buffer[2..4].
  if (first < 1 || last < first - 1) return serial::kBadArgument;
  size_t pos = size_t(first - 1), end = size_t(last);
  // A mostTries of 0 or less still makes one try.
  int tries = std::max(1, mostTries);
  while (*triesMade < tries) {
    ++*triesMade;
    if (p->line->Lost()) return serial::kLineLost;
    Pump(*p);
    // The pump before Put frees room, and the pump after it starts sending.
    pos += p->tx.Put(buffer + pos, end - pos);
    Pump(*p);
    if (pos == end) return serial::kOk;
    // No wait follows the final try.
    if (*triesMade == tries) break;
    // The room waited for is capped at the ring's capacity, since no more than that can ever fit
    // at once.
    WaitForRoom(*p, std::min(end - pos, p->tx.Capacity()));
  }
  return serial::kTimedOut;
}

int SerialKit::SendIfRoom(int port, const uint8_t* bytes, size_t n) {
  Port* p = Get(port);
  if (!p) return port < 1 || port > 4 ? serial::kInvalidPortNumber : serial::kNotOpen;
  if (p->line->Lost()) return serial::kLineLost;
  // All or nothing: one pump to free room, then either all n bytes go in or nothing is queued.
  if (p->tx.Space() < n) Pump(*p);
  if (p->tx.Space() < n) return serial::kBufferFull;
  p->tx.Put(bytes, n);
  Pump(*p);
  return serial::kOk;
}

int SerialKit::ReadChar(int port, uint8_t* byte, uint16_t* status) {
  Port* p = Get(port);
  *status = 0;
  if (!p) return port < 1 || port > 4 ? serial::kInvalidPortNumber : serial::kNotOpen;
  // Only an empty ring is pumped, so a byte that is already queued comes back without touching the
  // line.
  if (p->rx.Empty()) Pump(*p);
  bool got = p->rx.Pop(byte);
  *status = p->status;
  // Every bit except kLost is cleared, so each line error is reported by just one read.
  p->status &= serial::kLost;
  return got ? serial::kOk : serial::kNothingWaiting;
}

int SerialKit::ReadBlock(int port, int count, uint8_t* buffer, int* taken, int* stillWaiting, uint16_t* status) {
  Port* p = Get(port);
  *taken = 0;
  *stillWaiting = 0;
  *status = 0;
  if (!p) return port < 1 || port > 4 ? serial::kInvalidPortNumber : serial::kNotOpen;
  Pump(*p);
  if (count > 0) *taken = int(p->rx.Take(buffer, size_t(count)));
  // Pumping after the take fills the freed room, so stillWaiting counts bytes that came in
  // meanwhile.
  if (*taken > 0) Pump(*p);  // refill behind what was taken
  *stillWaiting = int(p->rx.Size());
  *status = p->status;
  p->status &= serial::kLost;
  return *taken > 0 ? serial::kOk : serial::kNothingWaiting;
}

int SerialKit::InputCount(int port, int* waiting, uint16_t* status) {
  Port* p = Get(port);
  *waiting = 0;
  *status = 0;
  if (!p) return port < 1 || port > 4 ? serial::kInvalidPortNumber : serial::kNotOpen;
  // Pumps so the count includes what the descriptor holds; unlike the reads, it leaves status as
  // it is.
  Pump(*p);
  *waiting = int(p->rx.Size());
  *status = p->status;
  return serial::kOk;
}

int SerialKit::DiscardInput(int port) {
  Port* p = Get(port);
  if (!p) return port < 1 || port > 4 ? serial::kInvalidPortNumber : serial::kNotOpen;
  // Pumps before clearing, so bytes already at the descriptor are dropped too; the line errors go
  // and kLost stays.
  Pump(*p);
  p->rx.Clear();
  p->line->FlushInput();
  p->status &= serial::kLost;
  return serial::kOk;
}

int SerialKit::DiscardOutput(int port) {
  Port* p = Get(port);
  if (!p) return port < 1 || port > 4 ? serial::kInvalidPortNumber : serial::kNotOpen;
  // No pump here: the queued bytes are dropped without being sent.
  p->tx.Clear();
  p->line->FlushOutput();
  return serial::kOk;
}

int SerialKit::SendBreak(int port, int ticks) {
  Port* p = Get(port);
  if (!p) return port < 1 || port > 4 ? serial::kInvalidPortNumber : serial::kNotOpen;
  if (p->line->Lost()) return serial::kLineLost;
  // Released also when the program unwinds out of the wait.
  struct Break {
    SerialLine& line;
    explicit Break(SerialLine& l) : line(l) { line.SetBreak(true); }
    ~Break() { line.SetBreak(false); }
  } held(*p->line);
  // held's destructor lifts the break when the function returns.
  WaitTicks(host_, ticks);
  return serial::kOk;
}

ModemLines SerialKit::ModemLineStatus(int port) {
  Port* p = Get(port);
  if (!p) return ModemLines{};
  Pump(*p);
  uint8_t m = p->line->ModemBits();
  // XOR with the previous bits gives the modem lines that changed since the last call or the open.
  uint8_t changed = m ^ p->lastModem;
  if (changed & serial::kCarrier) m |= serial::kCarrierChanged;
  // Ring-end is set only on the falling edge: lastModem 0x40 with the line now at 0x00 sets 0x04.
  if ((p->lastModem & serial::kRingIndicator) && !(m & serial::kRingIndicator)) m |= serial::kRingEnded;
  if (changed & serial::kDataSetReady) m |= serial::kDsrChanged;
  if (changed & serial::kClearToSend) m |= serial::kCtsChanged;
  // Only the four line bits are kept, so the change bits never take part in the next comparison.
  p->lastModem = m & 0xF0;
  ModemLines s;
  s.modem = m;
  // The line status byte is built from the rings and the status word without clearing anything.
  if (!p->rx.Empty()) s.line |= serial::kDataReady;
  if (p->status & serial::kOverflow) s.line |= serial::kOverrunSeen;
  if (p->status & serial::kLineError) s.line |= serial::kFramingSeen;
  if (p->status & serial::kBreak) s.line |= serial::kBreakSeen;
  // Room means an empty ring, not just some space; idle also needs the line's own queue to be
  // empty.
  if (p->tx.Empty()) s.line |= serial::kTransmitRoom;
  if (p->tx.Empty() && p->line->Unsent() == 0) s.line |= serial::kTransmitIdle;
  if (p->line->Lost()) s.line |= serial::kLineGone;
  return s;
}

std::unique_ptr<SerialKit> MakeSerialKit(Host& host) { return std::make_unique<SerialKit>(host); }

}  // namespace kit
