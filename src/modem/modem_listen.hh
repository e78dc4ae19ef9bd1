// Where the virtual modem takes incoming calls: QUOREL_MODEM_LISTEN. ":PORT" listens on
// 127.0.0.1 alone; any other address is written out ("0.0.0.0:PORT" for every interface,
// which lets anyone who can reach the port into the terminal session).
#pragma once

#include <string>
#include <string_view>

namespace modem {

struct ListenAddress {
  std::string host;
  std::string port;
};

// False, with the reason in *why, when text is not [host]:port.
bool ParseListenAddress(std::string_view text, ListenAddress* out, std::string* why);
// What is wrong with QUOREL_MODEM_LISTEN, or "" when it is unset or well formed.
std::string ListenSettingProblem();

}  // namespace modem
