// XMODEM transfer state that lives for the whole run: the parameter record the prompts
// prepare before every transfer, and the engine's readiness and CRC table.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace quorel {

struct XmodemParams {
  uint8_t ackChar = 6;
  uint8_t nakChar = 21;
  uint8_t sohChar = 1;
  uint8_t eotChar = 4;
  uint8_t canChar = 24;
  int32_t responseTimeout = 10;  // seconds
  uint16_t retryLimit = 12;
  uint16_t retryCount = 0;
  uint16_t blockSize = 128;
  uint16_t checkLength = 1;
  uint8_t checkKind = 0;  // 0 checksum, 1 CRC polynomial 0x1021, 2 CRC polynomial 0x8005
  int16_t port = 1;
};

struct XferState {
  XmodemParams transferParams;
  bool xmodemReady = false;
  // Absent until a CRC kind is chosen; rebuilt for each choice.
  std::unique_ptr<std::array<uint16_t, 256>> crcTable;
};

}  // namespace quorel
