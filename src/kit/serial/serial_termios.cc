/*
 * ToTermios checks every field first, then edits a copy of *t and stores it back only at the end,
 * so a rejected value leaves t as it was. FromTermios reads the same flags back. The same index
 * maps kSpeedCodes to serial::kRates in both directions, and parity 0..4 means none, even, odd,
 * mark, space in both functions.
 */
#include "kit/serial/serial_termios.hh"

#include <iterator>

namespace kit {

namespace {

// The termios code of each of serial::kRates, in the same order.
constexpr speed_t kSpeedCodes[] = {B110, B150, B300, B600, B1200, B2400, B4800, B9600, B19200};
static_assert(std::size(kSpeedCodes) == serial::kRates.size());

constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};

}  // namespace

bool ToTermios(const LineParameters& p, termios* t) {
  int rate = serial::RateIndex(p.baudRate);
  // These checks also bound the table reads below: dataBits 7 picks kSizes[2], CS7, and the rate
  // index is known to be 0..8.
  if (rate < 0 || p.parity > 4 || p.dataBits < 5 || p.dataBits > 8 || p.stopBits < 1 || p.stopBits > 2) return false;

  termios r = *t;
  // Raw: no input or output processing, no echo, no signals; but errors and breaks marked.
  r.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | IGNPAR | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | IUCLC |
                         IMAXBEL);
  r.c_iflag |= INPCK | PARMRK;
  r.c_oflag &= ~tcflag_t(OPOST);
  r.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // Everything is cleared first, so CRTSCTS or CMSPAR left on the port stays off unless p asks for
  // it.
  r.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  r.c_cflag |= CREAD | CLOCAL | kSizes[p.dataBits - 5];
  if (p.stopBits == 2) r.c_cflag |= CSTOPB;
  switch (p.parity) {
    case 1: r.c_cflag |= PARENB; break;
    case 2: r.c_cflag |= PARENB | PARODD; break;
    case 3: r.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: r.c_cflag |= PARENB | CMSPAR; break;
  }
  if (p.softFlowA) r.c_iflag |= IXON;
  if (p.softFlowB) r.c_iflag |= IXOFF;
  if (p.ctsFlow) r.c_cflag |= CRTSCTS;
  r.c_cc[VSTART] = 0x11;
  r.c_cc[VSTOP] = 0x13;
  // With VMIN 1 and VTIME 0, a read returns as soon as one byte is there, with no inter-byte
  // timer.
  r.c_cc[VMIN] = 1;
  r.c_cc[VTIME] = 0;
  cfsetispeed(&r, kSpeedCodes[rate]);
  cfsetospeed(&r, kSpeedCodes[rate]);
  *t = r;
  return true;
}

LineParameters FromTermios(const termios& t) {
  LineParameters p;
  p.baudRate = 0;
  speed_t s = cfgetospeed(&t);
  for (size_t i = 0; i < std::size(kSpeedCodes); ++i)
    if (kSpeedCodes[i] == s) p.baudRate = serial::kRates[i];
  switch (t.c_cflag & CSIZE) {
    case CS5: p.dataBits = 5; break;
    case CS6: p.dataBits = 6; break;
    case CS7: p.dataBits = 7; break;
    default: p.dataBits = 8; break;
  }
  p.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
  // CMSPAR is tested before PARODD because mark and odd both carry PARODD.
  if (!(t.c_cflag & PARENB)) p.parity = 0;
  else if (t.c_cflag & CMSPAR) p.parity = (t.c_cflag & PARODD) ? 3 : 4;
  else p.parity = (t.c_cflag & PARODD) ? 2 : 1;
  p.softFlowA = (t.c_iflag & IXON) ? 1 : 0;
  p.softFlowB = (t.c_iflag & IXOFF) ? 1 : 0;
  p.ctsFlow = (t.c_cflag & CRTSCTS) ? 1 : 0;
  return p;
}

}  // namespace kit
