/*
 * Moves the phonebook between memory and QUOREL.PHN. EncodeEntry and DecodeEntry turn one entry
 * into a 61-byte record and back through Writer and Reader. DecodePhonebook and EncodePhonebook do
 * the same for whole file images. LoadPhonebook and SavePhonebook add the file access, the
 * keepFile guard and the warnings. SortPhonebook orders the entries by NameGreater, and the screen
 * calls it after each add or change.
 */
#include "phonebook/phonebook_store.hh"

#include <algorithm>
#include <utility>

#include "app/record_bytes.hh"
#include "kit/files/dosfs.hh"
#include "kit/log/log.hh"
#include "kit/text/ascii.hh"
#include "screen/helpers.hh"

namespace quorel {

namespace {

constexpr const char* kPhonebookFile = "QUOREL.PHN";
constexpr unsigned kPhonebookFileMode = 0644;
constexpr int kMessageTicks = 73;

// Reads at most `limit` bytes; a read error ends it with what came so far.
int ReadUpTo(kit::dos::File& f, size_t limit, std::vector<uint8_t>& out) {
  // out is sized to the limit first and cut back to the bytes actually read, on success and on
  // error alike.
  out.resize(limit);
  size_t have = 0;
  while (have < limit) {
    size_t got = 0;
    int rc = f.Read(out.data() + have, limit - have, &got);
    if (rc != kit::dos::kOk) {
      out.resize(have);
      return rc;
    }
    // A read of zero bytes is the end of the file.
    if (got == 0) break;
    have += got;
  }
  out.resize(have);
  return kit::dos::kOk;
}

}  // namespace

PhonebookRecord EncodeEntry(const PhonebookEntry& e) {
  PhonebookRecord r{};
  Writer w(r.data());
  w.Str(e.name);
  w.Str(e.phoneNumber);
  w.Bytes(e.reserved.data(), e.reserved.size());
  // The indexes are stored as 16-bit values; a negative index goes out as its two's-complement
  // bits and DecodeEntry reads it back signed.
  w.U16(uint16_t(e.baudIndex));
  w.U16(uint16_t(e.parityIndex));
  w.U16(uint16_t(e.wordLengthIndex));
  w.U16(uint16_t(e.stopBitsIndex));
  return r;
}

PhonebookEntry DecodeEntry(const uint8_t* bytes) {
  PhonebookEntry e;
  Reader r(bytes);
  r.Str(e.name);
  r.Str(e.phoneNumber);
  r.Bytes(e.reserved.data(), e.reserved.size());
  e.baudIndex = r.S16();
  e.parityIndex = r.S16();
  e.wordLengthIndex = r.S16();
  e.stopBitsIndex = r.S16();
  return e;
}

DecodedPhonebook DecodePhonebook(const uint8_t* bytes, size_t size, size_t limit) {
  DecodedPhonebook out;
  // Example: 130 bytes are two whole records with 8 bytes over, so three entries, the third
  // partial.
  size_t whole = size / kPhonebookEntrySize;
  size_t rest = size % kPhonebookEntrySize;
  size_t total = whole + (rest ? 1 : 0);
  // Over the limit, exactly limit whole records are taken and the rest ignored, so partial is
  // never set together with overLimit.
  if (total > limit) {
    out.overLimit = true;
    total = whole = limit;
    rest = 0;
  }
  out.entries.reserve(total);
  for (size_t i = 0; i < whole; ++i) out.entries.push_back(DecodeEntry(bytes + i * kPhonebookEntrySize));
  if (rest) {
    PhonebookRecord r{};
    // The tail is copied into a zeroed record, so its missing bytes decode as zero.
    std::copy_n(bytes + whole * kPhonebookEntrySize, rest, r.begin());
    out.entries.push_back(DecodeEntry(r.data()));
    out.partial = true;
  }
  return out;
}

std::vector<uint8_t> EncodePhonebook(const std::vector<PhonebookEntry>& entries) {
  std::vector<uint8_t> bytes;
  bytes.reserve(entries.size() * kPhonebookEntrySize);
  for (const PhonebookEntry& e : entries) {
    PhonebookRecord r = EncodeEntry(e);
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  return bytes;
}

// The directory text is joined as it stands; no separator is added before the file name.
std::string PhonebookFileName(const CommSetup& s) { return s.phonebookDirectory.Text() + kPhonebookFile; }

void LoadPhonebook(App& app) {
  Phonebook& book = app.phonebook;
  // The book and keepFile are reset first, so a missing or unopenable file leaves an empty book.
  book.entries.clear();
  book.keepFile = false;
  const std::string name = PhonebookFileName(app.setup);
  kit::dos::RemoveStaleSaves(name);
  // A missing file is not kept: the first save creates it.
  if (!FileExists(name)) {
    StatusMessage(app, "Phone Book File Missing! ", 18, false);
    return;
  }
  kit::dos::File f;
  if (int rc = f.Open(name, kit::dos::File::Mode::kRead); rc != kit::dos::kOk) {
    kit::LogEvent("phonebook: %s cannot be opened (DOS error %d); it is kept as it is", name.c_str(), rc);
    // A file that exists but cannot be opened is kept, so no later save of this run replaces it.
    book.keepFile = true;
    StatusMessage(app, "WARNING: Cannot Open Phonebook Data File.", kMessageTicks, false);
    return;
  }
  // One record more than the table holds tells a file that is too long.
  std::vector<uint8_t> bytes;
  // At most 501 records, 30,561 bytes, are read, and 501 records decode as over the limit.
  int rc = ReadUpTo(f, size_t(kPhonebookMax + 1) * kPhonebookEntrySize, bytes);
  f.Close();
  DecodedPhonebook d = DecodePhonebook(bytes.data(), bytes.size());
  book.entries = std::move(d.entries);
  // A read error keeps the file as well, since whatever followed the error was never loaded.
  if (rc != kit::dos::kOk || d.overLimit) book.keepFile = true;
  if (d.overLimit) {
    kit::LogEvent("phonebook: %s holds more than %d entries; the first are loaded, the file is kept", name.c_str(),
                  kPhonebookMax);
    StatusMessage(app, "WARNING: Phone Book Holds Over 500 Entries.  First 500 Loaded, File Kept.", kMessageTicks,
                  false);
  } else if (rc != kit::dos::kOk || d.partial) {
    kit::LogEvent("phonebook: %s read incomplete (DOS error %d, %zu bytes)", name.c_str(), rc, bytes.size());
    StatusMessage(app, "WARNING: Error Reading Phonebook Data.  Data input INCOMPLETE", kMessageTicks, false);
  }
}

bool SavePhonebook(App& app) {
  // One try per change: a refusal has been shown, and the shut-down does not show it again.
  app.phonebook.dirty = false;
  const std::string name = PhonebookFileName(app.setup);
  // stage starts at 1 and WriteFileAtomic reports through it where it stopped; stage 1 picks the
  // "Will Be LOST" message, any later stage "May Be LOST".
  int stage = 1;
  // With keepFile set no write is tried and kAccessDenied stands as the result, so the stage-1
  // message is shown.
  int rc = kit::dos::kAccessDenied;
  if (!app.phonebook.keepFile)
    rc = kit::dos::WriteFileAtomic(name, EncodePhonebook(app.phonebook.entries), kPhonebookFileMode, &stage);
  else
    kit::LogEvent("phonebook: %s holds entries not loaded; not replaced", name.c_str());
  if (rc == kit::dos::kOk) return true;
  kit::LogEvent("phonebook: %s not saved (DOS error %d at step %d)", name.c_str(), rc, stage);
  StatusMessage(app,
                stage == 1 ? "ERROR: Cannot Write Phonebook Data. Data Will Be LOST ! "
                           : "ERROR: Cannot Write Phonebook Data.  Data May Be LOST! ",
                kMessageTicks, false);
  return false;
}

bool NameGreater(const PString<24>& a, const PString<24>& b) {
  // In place: the sort makes thousands of these, and a copy of a 24-character name allocates.
  const size_t la = std::min<size_t>(a.length, 24), lb = std::min<size_t>(b.length, 24);
  for (size_t i = 0; i < std::min(la, lb); ++i) {
    uint8_t p = kit::Upper(uint8_t(a.chars[i])), q = kit::Upper(uint8_t(b.chars[i]));
    // The first differing upper-cased byte decides: "abc" against "ABD" compares C with D.
    if (p != q) return p > q;
  }
  // Equal up to the shorter length, the longer name sorts after: "SMITH" is greater than "SMIT".
  return la > lb;
}

// The gap halves from the entry count, for 100 entries 50, 25, 12, 6, 3, 1. At each gap, passes
// repeat until one makes no swap. The final gap of 1 is a plain exchange pass, which leaves the
// list in order. With 0 or 1 entries nothing runs.
void SortPhonebook(Phonebook& book) {
  std::vector<PhonebookEntry>& e = book.entries;
  size_t count = e.size();
  size_t gap = count;
  while (gap > 1) {
    gap /= 2;
    bool exchanged = true;
    while (exchanged) {
      exchanged = false;
      for (size_t i = 0; i + gap < count; ++i) {
        if (NameGreater(e[i].name, e[i + gap].name)) {
          std::swap(e[i], e[i + gap]);
          exchanged = true;
        }
      }
    }
  }
}

}  // namespace quorel
