/*
 * Builds the SerialKit, which holds only a reference to the host.
 */
#include "kit/serial.hh"

namespace kit {

std::unique_ptr<SerialKit> MakeSerialKit(Host& host) { return std::make_unique<SerialKit>(host); }

}  // namespace kit
