/*
 * Converts between the guide file's 81-byte records and text lines or the topic index, and builds
 * the guide path. Each function works on one record in memory and touches no file.
 */
#include "guide/guide_file.hh"

#include <algorithm>

namespace guide {

std::string LineText(const Record& r) {
  // A length byte above 80 is capped, so a damaged record yields at most 80 characters.
  int n = std::min<int>(r[0], kLineChars);
  return std::string(reinterpret_cast<const char*>(r.data() + 1), size_t(n));
}

Record LineRecord(std::string_view text) {
  Record r{};
  size_t n = std::min<size_t>(text.size(), kLineChars);
  r[0] = uint8_t(n);
  std::copy_n(text.begin(), n, r.begin() + 1);
  return r;
}

TopicIndex DecodeIndex(const Record& r) {
  TopicIndex index{};
  // Entry n is bytes 2n and 2n+1, low byte first. The bytes 0xFF, 0xFF decode to -1.
  for (int n = 0; n < kIndexEntries; ++n) index[n] = int16_t(uint16_t(r[2 * n] | (r[2 * n + 1] << 8)));
  return index;
}

Record EncodeIndex(const TopicIndex& index) {
  Record r{};
  for (int n = 0; n < kIndexEntries; ++n) {
    uint16_t v = uint16_t(index[n]);
    r[2 * n] = uint8_t(v & 0xFF);
    r[2 * n + 1] = uint8_t(v >> 8);
  }
  return r;
}

bool IsCompressedIndex(const Record& r) {
  static constexpr uint8_t kMark[6] = {0xFC, 0xAB, 0x0E, 0x9D, 0xE1, 0xE4};
  return std::equal(std::begin(kMark), std::end(kMark), r.begin() + 6);
}

bool IsEndMarker(std::string_view text) { return text.find('&') != std::string_view::npos; }

std::string GuidePathIn(std::string_view dir) {
  std::string path(dir);
  if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '/';
  return path + "KESTRINL.HLP";
}

}  // namespace guide
