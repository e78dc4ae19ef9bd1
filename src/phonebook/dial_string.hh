// Dial strings: a number typed as "(305) 555-0123" loses its area code (and a leading
// long-distance 1) when the code is the user's own, and may gain a 1 when it is not.
// Numbers without parentheses (host:port addresses among them) are dialled as typed.
#pragma once

#include <string>
#include <string_view>

#include "app/app.hh"

namespace quorel {

constexpr size_t kDialStringMax = 72;

std::string PrepareDialString(std::string_view number, int localAreaCode, bool addLongDistanceOne);
// The dial string of phonebook entry n (empty for an entry that does not exist).
std::string PrepareDialString(App& app, int n);

}  // namespace quorel
