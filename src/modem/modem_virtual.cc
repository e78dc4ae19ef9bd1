/*
 * Carries out one step of the modem: timers, the line, terminal input, then terminal output.
 */
#include "modem/modem_virtual.hh"

#include <algorithm>

namespace modem {

void VirtualModem::Run(int64_t now, kit::ByteRing& fromTerminal, kit::ByteRing& toTerminal) {
  core_.Tick(now);
  phone_.Service(now);
  uint8_t c;
  bool took = false;
  while (core_.TakesInput(now) && fromTerminal.Pop(&c)) {
    core_.FromTerminal(c, now);
    took = true;
  }
  // Pushes the queued bytes now instead of waiting for the next Service.
  if (took) phone_.Push();
  // Ticks again so that what the input just caused reaches Output in this same run.
  core_.Tick(now);
  std::string& out = core_.Output();
  size_t n = toTerminal.Put(reinterpret_cast<const uint8_t*>(out.data()), out.size());
  out.erase(0, n);
  // Room may have come free for the far end's data.
  if (n > 0 && core_.Carrier()) phone_.Service(now);
}

int64_t VirtualModem::NextWake(int64_t now) const {
  int64_t next = core_.NextEvent();
  // While a look-up is being polled, wakes within 20 ms even when no timer is due.
  if (phone_.Busy()) next = next < 0 ? now + 20 : std::min(next, now + 20);
  return next;
}

}  // namespace modem
