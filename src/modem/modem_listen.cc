#include "modem/modem_listen.hh"

#include <cstdlib>

#include "kit/serial/tcp_socket.hh"

namespace modem {

bool ParseListenAddress(std::string_view text, ListenAddress* out, std::string* why) {
  if (!kit::SplitHostPort(text, &out->host, &out->port, nullptr)) {
    *why = "QUOREL_MODEM_LISTEN=" + std::string(text) + ": expected [host]:port, port 1..65535";
    return false;
  }
  // Without an address only this machine may call.
  if (out->host.empty()) out->host = "127.0.0.1";
  return true;
}

std::string ListenSettingProblem() {
  const char* value = std::getenv("QUOREL_MODEM_LISTEN");
  // Unset or empty means the modem does not listen, which is not an error.
  if (!value || !*value) return "";
  ListenAddress a;
  std::string why;
  return ParseListenAddress(value, &a, &why) ? "" : why;
}

}  // namespace modem
