// The control socket's protocol. A client connects to the socket named by the
// environment variable kSocketEnv, sends one request line and reads one answer line;
// one request per connection. Both sides check with SO_PEERCRED that the other end
// belongs to the same user; the wrapper also checks that the client runs on its own
// terminal, so a copy that another wrapper has been stacked on is not found from there.
//
//   FIND name      FOUND | NOT-FOUND        (NOT-FOUND also once unhooked)
//   UNHOOK name    UNHOOKED | NOT-FOUND     the hot key stops working
//   FREE name      FREED | NOT-UNHOOKED | BUSY   the pop-up is let go and the socket closed
#pragma once

#include <string_view>

namespace kit::resident {

inline constexpr const char* kSocketEnv = "KESTRI_SOCKET";
inline constexpr std::string_view kResidentName = "KESTRI";
inline constexpr size_t kMaxLine = 64;

inline constexpr std::string_view kFind = "FIND", kUnhook = "UNHOOK", kFree = "FREE";
inline constexpr std::string_view kFound = "FOUND", kNotFound = "NOT-FOUND", kUnhooked = "UNHOOKED",
                                  kFreed = "FREED", kNotUnhooked = "NOT-UNHOOKED", kBusy = "BUSY";

}  // namespace kit::resident
