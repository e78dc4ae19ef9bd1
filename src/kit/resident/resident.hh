// The resident-program operations, as the guide and the remover use them. On Linux a
// resident copy is a pty wrapper (wrapper.hh) registered on a control socket
// (control.hh) whose path reaches the programs under it through the environment; the
// operations talk to that socket.
#pragma once

#include <string_view>

#include "kit/resident/control.hh"


namespace kit::resident {

// True when a copy registered under name serves the terminal this program runs on.
bool FindResident(std::string_view name);

// A copy found and unhooked (its hot key no longer works); false when none was found.
class UnhookedCopy {
 public:
  explicit operator bool() const { return found_; }

 private:
  friend UnhookedCopy UnhookResident(std::string_view name);
  friend int FreeResident(UnhookedCopy& copy, std::string_view name);
  bool found_ = false;
};

UnhookedCopy UnhookResident(std::string_view name);
// Lets the unhooked copy's pop-up go and takes its registration away. 0 on success; 1 when
// the copy could not be reached or refused (e.g. its pop-up is open right now).
int FreeResident(UnhookedCopy& copy, std::string_view name);

}  // namespace kit::resident
