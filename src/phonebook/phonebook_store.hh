// QUOREL.PHN: the phonebook's 61-byte records back to back, no header, little-endian,
// encoded byte by byte. Loaded once at start, saved atomically when the screen is left
// after a change, kept in order of name by a diminishing-gap exchange sort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/app.hh"

namespace quorel {

using PhonebookRecord = std::array<uint8_t, kPhonebookEntrySize>;

PhonebookRecord EncodeEntry(const PhonebookEntry& e);
PhonebookEntry DecodeEntry(const uint8_t* bytes);

// The entries of a file image: every whole record, then a last partial one (its missing
// bytes zero) when the length is not a multiple of 61. At most `limit` entries are taken.
struct DecodedPhonebook {
  std::vector<PhonebookEntry> entries;
  bool partial = false;     // the last entry was cut short
  bool overLimit = false;   // more entries than `limit`
};
DecodedPhonebook DecodePhonebook(const uint8_t* bytes, size_t size, size_t limit = kPhonebookMax);
std::vector<uint8_t> EncodePhonebook(const std::vector<PhonebookEntry>& entries);

// phonebookDirectory followed by QUOREL.PHN.
std::string PhonebookFileName(const CommSetup& s);

void LoadPhonebook(App& app);
// False when the file was not (fully) written; the message has been shown.
bool SavePhonebook(App& app);
void SortPhonebook(Phonebook& book);
// Upper-cased name comparison as the sort does it: a..z only, character codes, prefix first.
bool NameGreater(const PString<24>& a, const PString<24>& b);

}  // namespace quorel
