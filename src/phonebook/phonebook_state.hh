// The phonebook: up to 500 systems, each a 61-byte record.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/setup.hh"

namespace quorel {

constexpr int kPhonebookEntrySize = 61;
constexpr int kPhonebookMax = 500;

struct PhonebookEntry {
  PString<24> name;
  PString<20> phoneNumber;
  std::array<uint8_t, 7> reserved{};
  int16_t baudIndex = 5;
  int16_t parityIndex = 0;
  int16_t wordLengthIndex = 3;
  int16_t stopBitsIndex = 0;
  bool operator==(const PhonebookEntry&) const = default;
};

struct Phonebook {
  std::vector<PhonebookEntry> entries;   // entry n is entries[n - 1]
  // The file on disk holds entries that are not in memory (it could not be opened, or it
  // holds more than 500): a save would lose them, so this run never writes over it.
  bool keepFile = false;
  // Changed since it was loaded or last saved: leaving the screen saves it, and so does the
  // shut-down when the program ends while the screen (or a call made from it) is still open.
  bool dirty = false;
  int16_t count() const { return int16_t(entries.size()); }
  // Entry n (1-based), or null outside 1..count.
  const PhonebookEntry* Entry(int n) const {
    return (n >= 1 && n <= int(entries.size())) ? &entries[size_t(n - 1)] : nullptr;
  }
  PhonebookEntry* Entry(int n) { return (n >= 1 && n <= int(entries.size())) ? &entries[size_t(n - 1)] : nullptr; }
};

}  // namespace quorel
