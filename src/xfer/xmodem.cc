/*
 * Provides the XMODEM pieces the receiver and sender share, around one XmodemParams record and the
 * App's xfer state. XmodemInit must come first, as it resets the record and sets the ready flag;
 * XmodemSelectCrc then builds the table ComputeCheck reads. The waits measure time against the
 * clock of the day and allow for midnight. Expired waits and extra send tries add to p.retryCount,
 * which the receiver resets and compares with retryLimit.
 */
#include "xfer/xmodem.hh"

#include <algorithm>

#include "kit/serial/serial.hh"
#include "screen/clock.hh"
#include "screen/helpers.hh"

namespace quorel {

namespace {

namespace serial = kit::serial;

constexpr int32_t kSecondsPerDay = 86400;

int64_t MsOfDay(App& app) {
  kit::ClockTime t = app.host.Now();
  // Hundredths give 10 ms steps: 01:00:00.50 is 3,600,500.
  return ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.hundredths * 10;
}

}  // namespace

int XmodemInit(App& app, int port, XmodemParams& p) {
  if (port < 1 || port > 4) return xmodem::kBadPort;
  p = XmodemParams{};
  p.port = int16_t(port);
  app.xfer.xmodemReady = true;
  return xmodem::kOk;
}

void XmodemSelectCrc(App& app, int kind, XmodemParams& p) {
  p.checkLength = 2;
  p.checkKind = uint8_t(kind);
  const uint16_t poly = kind == 1 ? 0x1021 : 0x8005;
  auto table = std::make_unique<std::array<uint16_t, 256>>();
  for (int i = 0; i < 256; ++i) {
    uint16_t b = uint16_t(i << 8), c = 0;
    for (int k = 0; k < 8; ++k) {
      // For table entry i, each of its eight bits, highest first, is XORed with the remainder's
      // top bit; on a one the remainder is shifted and XORed with the polynomial.
      c = ((b ^ c) & 0x8000) ? uint16_t((c << 1) ^ poly) : uint16_t(c << 1);
      b = uint16_t(b << 1);
    }
    (*table)[size_t(i)] = c;
  }
  app.xfer.crcTable = std::move(table);
}

int ComputeCheck(App& app, const uint8_t* data, const XmodemParams& p, uint16_t* check) {
  if (p.checkKind == 0) {
    uint8_t sum = 0;
    // The checksum is the byte sum modulo 256: bytes 200 and 100 give 44.
    for (int i = 0; i < p.blockSize; ++i) sum = uint8_t(sum + data[i]);
    *check = sum;
    return xmodem::kOk;
  }
  if (p.checkKind > 2) return xmodem::kUnknownCheck;
  if (!app.xfer.crcTable) return xmodem::kNoCrcTable;
  const auto& t = *app.xfer.crcTable;
  uint16_t crc = 0;
  // Table-driven, most significant bit first, from 0: the CRC's high byte XOR the data byte picks
  // the entry.
  for (int i = 0; i < p.blockSize; ++i) crc = uint16_t(t[((crc >> 8) ^ data[i]) & 0xFF] ^ (crc << 8));
  *check = crc;
  return xmodem::kOk;
}

int WaitForChar(App& app, std::string_view accepted, XmodemParams& p, uint8_t* ch, int timeoutSeconds) {
  const int32_t start = SecondsSinceMidnight(app);
  // Example: starting at 86,395 s with a 10 s wait gives 86,405, which wraps to 5.
  int32_t deadline = start + timeoutSeconds;
  // A deadline of exactly midnight is 0 of the next day, or the wait would never end.
  const bool crossesMidnight = deadline >= kSecondsPerDay;
  if (crossesMidnight) deadline -= kSecondsPerDay;
  kit::SerialKit& serial = app.kit.serial();
  for (;;) {
    // Esc is reported as a received CAN, so the caller's cancel handling takes it.
    if (EscapePressed(app)) {
      *ch = p.canChar;
      return xmodem::kOk;
    }
    uint16_t status = 0;
    int result = serial.ReadChar(p.port, ch, &status);
    // A lost-character status counts as a read even when the call failed, and then ends as a line
    // error.
    if (result == serial::kOk || (status & serial::kLost)) {
      if (status & (serial::kLost | serial::kLineError)) return xmodem::kLineError;
      if (accepted.find(char(*ch)) != std::string_view::npos) return xmodem::kOk;
      result = xmodem::kUnexpectedChar;
    } else if (result != serial::kNothingWaiting) {
      return result;
    }
    const int32_t now = SecondsSinceMidnight(app);
    // After a wrap, the wait has expired only once the clock has passed midnight (now below start)
    // and reached the wrapped deadline.
    const bool expired = crossesMidnight ? (now < start && now >= deadline) : now >= deadline;
    if (expired) {
      ++p.retryCount;
      return result;
    }
    if (result == xmodem::kUnexpectedChar) continue;  // more may be waiting already
    // Until the first millisecond of the deadline's second, or until a byte or a key comes.
    int64_t left = (int64_t(deadline) * 1000 - MsOfDay(app)) % kit::kDayMs;
    // The remainder keeps the sign of a negative difference, so a day is added: deadline 5 s after
    // midnight at 86,398,000 ms of day leaves 7,000 ms.
    if (left <= 0) left += kit::kDayMs;
    app.host.IdleFor(int(std::clamp<int64_t>(left, 1, int64_t(timeoutSeconds + 1) * 1000)));
  }
}

int SendControlChar(App& app, int port, uint8_t ch) {
  kit::SerialKit& serial = app.kit.serial();
  int code = serial.DiscardInput(port);
  if (code == serial::kOk) code = serial.DiscardOutput(port);
  if (code == serial::kOk) code = serial.SendChar(port, ch);
  return code;
}

int SendBytes(App& app, int count, const uint8_t* buffer, XmodemParams& p) {
  int tries = 0;
  // The block may be tried as often as the retries left allow, at least once: limit 12 with 3 used
  // allows 9, and 4 tries add 3 to retryCount.
  int most = p.retryLimit > p.retryCount ? p.retryLimit - p.retryCount : 1;
  int code = app.kit.serial().SendBlock(p.port, buffer, 1, count, most, &tries);
  if (tries > 1) p.retryCount = uint16_t(p.retryCount + tries - 1);
  return code;
}

int CheckLineForTransfer(App& app, const XmodemParams& p) {
  kit::LineParameters lp;
  int code = app.kit.serial().GetLineParameters(p.port, &lp);
  if (code != serial::kOk) return code;
  if (lp.dataBits != 8 || lp.softFlowA || lp.softFlowB) return xmodem::kLineNot8N;
  return xmodem::kOk;
}

void WaitForInput(App& app, const XmodemParams& p, int need, int64_t ms) {
  const int64_t start = MsOfDay(app);
  for (;;) {
    int waiting = 0;
    uint16_t status = 0;
    if (app.kit.serial().InputCount(p.port, &waiting, &status) == serial::kOk &&
        (waiting >= need || (status & serial::kErrorMask)))
      return;
    // The elapsed time is taken modulo a day, so a wait spanning midnight stays positive. An error
    // status on the line also ends the wait.
    int64_t gone = (MsOfDay(app) - start + kit::kDayMs) % kit::kDayMs;
    if (gone >= ms) return;
    app.host.IdleFor(int(ms - gone));
  }
}

}  // namespace quorel
