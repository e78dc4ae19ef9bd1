// Any bytes as a QUOREL.PHN image, in memory: the loader takes whole records and a last
// partial one, never more than 500; every whole record taken saves back to the same 61
// bytes; the sort keeps every entry and leaves no neighbours out of order; the dial string
// of every entry keeps within its 72 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "phonebook/dial_string.hh"
#include "phonebook/phonebook_store.hh"

using namespace quorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedPhonebook d = DecodePhonebook(data, size);
  const size_t whole = size / kPhonebookEntrySize;
  const size_t expected = whole + (size % kPhonebookEntrySize ? 1 : 0);
  if (d.overLimit != (expected > size_t(kPhonebookMax))) std::abort();
  if (d.entries.size() != (d.overLimit ? size_t(kPhonebookMax) : expected)) std::abort();

  const std::vector<uint8_t> saved = EncodePhonebook(d.entries);
  const size_t compare = std::min(whole, d.entries.size()) * kPhonebookEntrySize;
  if (saved.size() < compare || (compare > 0 && std::memcmp(saved.data(), data, compare) != 0)) std::abort();

  Phonebook book;
  book.entries = d.entries;
  SortPhonebook(book);
  if (book.entries.size() != d.entries.size()) std::abort();
  for (size_t i = 1; i < book.entries.size(); ++i)
    if (NameGreater(book.entries[i - 1].name, book.entries[i].name)) std::abort();

  for (const PhonebookEntry& e : book.entries) {
    if (PrepareDialString(e.phoneNumber.Text(), 305, true).size() > kDialStringMax) std::abort();
    if (PrepareDialString(e.phoneNumber.Text(), e.baudIndex, false).size() > kDialStringMax) std::abort();
  }
  return 0;
}
