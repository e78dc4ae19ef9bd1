// The phonebook screen: thirteen entries to a page with one highlighted, keys to dial it
// (data or voice), add, change, delete, search and page; the entry form; the save on
// leaving after a change.
#pragma once

#include <cstdint>

#include "app/app.hh"

namespace quorel {

// What the screen needs from above it: terminal mode after a call (help comes through
// app.showHelp).
struct PhonebookServices {
  void (*runTerminal)(App& app) = nullptr;
};

void PhonebookScreen(App& app, const PhonebookServices& services);

// The form for one entry; true when it was saved, false (entry as before) after Esc.
bool EditEntry(App& app, PhonebookEntry& entry);
// Asks for the start of a name; the number of the first entry that begins with it (any
// letter case), 0 when the search was left or nothing matched.
int SearchPhonebook(App& app);

}  // namespace quorel
