/*
 * Used in builds without terminal support: always null, with a message.
 */
#include "kit/kit.hh"

namespace kit {
std::unique_ptr<Kit> MakeLinuxKit(std::string* error) {
  if (error) *error = "no terminal support built";
  return nullptr;
}
}  // namespace kit
