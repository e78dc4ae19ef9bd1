// The sorted, paged directory listing: five names a row, 65 a page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hh"

namespace quorel {

struct ListedName {
  std::string name;  // as on disk; shown in 12 cells
  uint8_t attr = 0;
};

constexpr int kNamesPerPage = 65;

// The pattern searched for what was typed: empty is "*.*", a bare drive "X:" is "X:*.*".
std::string ListingPattern(const std::string& typed);
// Every entry matching the pattern except hidden ones, sorted by name.
std::vector<ListedName> ListDirectory(std::string_view pattern);
int ListingPages(size_t count);
// A name in its 12 cells: padded with blanks, a longer one cut with "~" as its last cell.
std::string ListedCells(const std::string& name);
void ShowListingPage(App& app, const std::vector<ListedName>& names, int page, const std::string& pattern);
void ShowDirectory(App& app);

}  // namespace quorel
