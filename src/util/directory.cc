/*
 * Lists the directory entries that match a typed pattern and pages through them. ShowDirectory
 * asks for the pattern, ListingPattern fills in a default, and ListDirectory gathers and sorts the
 * visible entries. ShowListingPage draws one page of 65 names in 13 rows of five, and ListingLoop
 * redraws the page on PageUp or PageDn until Enter, Esc or Q. The screen pushed on entry is popped
 * on every way out.
 */
#include "util/directory.hh"

#include <algorithm>

#include "screen/clock.hh"
#include "screen/helpers.hh"
#include "screen/keys.hh"
#include "screen/text.hh"

namespace quorel {

namespace dos = kit::dos;

namespace {

// Byte by byte as if both were padded with blanks, as the names were on a DOS disk.
bool PaddedLess(const ListedName& a, const ListedName& b) {
  // Compares over the longer length, so "AB" against "AB." compares a blank (32) with '.' (46),
  // and "AB" sorts first. Equal names return false, as std::sort requires.
  size_t n = std::max(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.name.size() ? (unsigned char)a.name[i] : ' ';
    unsigned char y = i < b.name.size() ? (unsigned char)b.name[i] : ' ';
    if (x != y) return x < y;
  }
  return false;
}

// PageUp turns back, PageDn forward: the line says so.
std::string KeyLine() {
  std::string s = text::PadRight(" [PageUp] Previous Page", 32, ' ');
  s = text::PadRight(s + "[PageDn] Next Page", 63, ' ');
  return s + "[Esc] Exit";
}

void ListingLoop(App& app, const std::vector<ListedName>& names, const std::string& pattern) {
  int pages = ListingPages(names.size());
  int page = 1;
  NoteKeyTime(app);
  for (;;) {
    if (!KeyAfterIdle(app)) continue;
    uint8_t k = ReadMenuKey(app);
    int next = page;
    // Paging is clamped, so PgUp on page 1 or PgDn on the last page leaves next equal to page, and
    // nothing is redrawn.
    if (k == key::kPgUp) next = std::max(1, page - 1);
    else if (k == key::kPgDn) next = std::min(pages, page + 1);
    else if (k == key::kEnter || k == key::kEsc || k == 'Q') return;
    if (next != page) {
      page = next;
      ShowListingPage(app, names, page, pattern);
      FrameClock(app);
    }
  }
}

}  // namespace

// "A:" becomes "A:*.*", while "A:\" or any name is searched as typed.
std::string ListingPattern(const std::string& typed) {
  if (typed.empty()) return "*.*";
  if (typed.size() == 2 && typed[1] == ':') return typed + "*.*";
  return typed;
}

std::vector<ListedName> ListDirectory(std::string_view pattern) {
  std::vector<dos::DirEntry> found;
  std::vector<ListedName> out;
  // A failed search gives an empty list, which ShowDirectory reports as File Not Found.
  if (dos::FindFiles(pattern, dos::kAnyFile, found) != dos::kOk) return out;
  out.reserve(found.size());
  for (dos::DirEntry& e : found) {
    // "." and ".." are dot names like any hidden one: a listing of the current directory stands
    // for a drive's root, which has neither.
    if (e.attr & (dos::kHidden | dos::kSystem | dos::kVolumeLabel) || e.name[0] == '.') continue;
    out.push_back(ListedName{std::move(e.name), e.attr});
  }
  std::sort(out.begin(), out.end(), PaddedLess);
  return out;
}

// Rounds up, so 65 names make 1 page, 66 make 2, and 0 make 0.
int ListingPages(size_t count) { return int(count / kNamesPerPage + (count % kNamesPerPage ? 1 : 0)); }

std::string ListedCells(const std::string& name) {
  // "LONGFILENAME.TXT" (16 characters) becomes "LONGFILENAM~".
  if (name.size() <= 12) return text::PadRight(name, 12, ' ');
  return name.substr(0, 11) + "~";
}

void ShowListingPage(App& app, const std::vector<ListedName>& names, int page, const std::string& pattern) {
  ShowScreenImage(app, 9);
  WriteAt(app, 10, 4, KeyLine(), 7, 1);
  WriteAt(app, 10, 6, "PageUp", 1, 7);
  WriteAt(app, 10, 37, "PageDn", 1, 7);
  WriteAt(app, 10, 68, "Esc", 1, 7);
  WriteAt(app, 9, 21, pattern, 15, 1);
  size_t first = size_t(page - 1) * kNamesPerPage;
  size_t last = std::min(names.size(), first + kNamesPerPage);
  for (size_t i = first; i < last; ++i) {
    int k = int(i - first);
    // Entry k=7 lands on row 13, column 35.
    int row = 12 + k / 5, col = 5 + 15 * (k % 5);
    uint8_t a = names[i].attr;
    int fg = 7, bg = 1;
    // Read-only takes precedence over directory when both bits are set.
    if (a & dos::kReadOnly) fg = 4, bg = 15;
    else if (a & dos::kDirectory) fg = 1, bg = 7;
    WriteAt(app, row, col, ListedCells(names[i].name), fg, bg);
  }
}

void ShowDirectory(App& app) {
  PushScreen(app);
  ShowScreenImage(app, 9);
  WriteAt(app, 8, 30, "DISPLAY  DIRECTORY", 0, 7);
  FrameClock(app);
  std::string typed = EditText(app, 9, 19, 32, "");
  if (app.lastKey == key::kEsc) {
    PopScreen(app);
    return;
  }
  // Only a non-empty entry replaces the remembered name, so an empty entry lists "*.*" but keeps
  // offering the previous name.
  if (!typed.empty()) app.util.lastUtilityName = typed;
  std::string pattern = ListingPattern(typed);
  std::vector<ListedName> names = ListDirectory(pattern);
  // The frame and pattern are drawn even for no names, so the warning appears over them.
  ShowListingPage(app, names, 1, pattern);
  FrameClock(app);
  if (names.empty()) {
    AlertBox(app, 14, "* * *  WARNING !   File Not Found  * * *");
    PopScreen(app);
    return;
  }
  ListingLoop(app, names, pattern);
  PopScreen(app);
}

}  // namespace quorel
