// The guide file: 81-byte records, a length byte and 80 characters of CP437 text.
// Record 0 is the topic index: 40 signed 16-bit record numbers, little-endian
// (entry 0 the guide's own help page, 1..17 the menu topics), then a reserved byte.
// A topic runs from its first record to the first record holding "&", its end marker.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace guide {

constexpr int kRecordSize = 81;
constexpr int kLineChars = 80;
constexpr int kIndexEntries = 40;
constexpr int kTopics = 17;
constexpr int kSlots = 221;  // TopicBuffer: slot 0 always empty, topic lines from slot 1

using Record = std::array<uint8_t, kRecordSize>;
using TopicIndex = std::array<int16_t, kIndexEntries>;

// The text of a line record: the length byte, capped at 80, says how much counts.
std::string LineText(const Record& r);
Record LineRecord(std::string_view text);  // text cut at 80
TopicIndex DecodeIndex(const Record& r);
Record EncodeIndex(const TopicIndex& index);
// Bytes 6..11 carry the mark of a copy compressed by an outside utility.
bool IsCompressedIndex(const Record& r);
bool IsEndMarker(std::string_view text);

// GuidePath for a directory: the name appended, with a separator unless it ends in one.
std::string GuidePathIn(std::string_view dir);

}  // namespace guide
