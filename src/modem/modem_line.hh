// The built-in modem as a serial line of the kit: hand OpenModemLine to kit::SetModemLineOpener.
#pragma once

#include <memory>
#include <string>

#include "kit/host/host.hh"
#include "kit/serial/serial_line.hh"

namespace modem {

std::unique_ptr<kit::SerialLine> OpenModemLine(kit::Host& host, int* code, std::string* error);

}  // namespace modem
