// Telnet as the far end of a modem call may send it: negotiation, subnegotiation and data in
// any order. The data handed on can never be longer than what came in, answers are whole
// three-byte commands, and data escaped for sending reads back as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "modem/modem_telnet.hh"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  modem::TelnetState state;
  std::string out, reply;
  // Split the input at a point it chooses, as reads would.
  size_t cut = size ? data[0] % (size + 1) : 0;
  modem::TelnetReceive(state, data, cut, &out, &reply);
  modem::TelnetReceive(state, data + cut, size - cut, &out, &reply);
  if (out.size() > size || reply.size() % 3 != 0) std::abort();
  std::string escaped;
  modem::TelnetEscape(data, size, &escaped);
  modem::TelnetState back;
  std::string again, none;
  modem::TelnetReceive(back, reinterpret_cast<const uint8_t*>(escaped.data()), escaped.size(), &again, &none);
  // Escaped data comes back as it was (a CR may lose the NUL behind it).
  std::string in(reinterpret_cast<const char*>(data), size);
  if (in.find('\r') == std::string::npos ? again != in : again.size() > size) std::abort();
  return 0;
}
