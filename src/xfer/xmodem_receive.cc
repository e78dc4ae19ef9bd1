/*
 * Runs the XMODEM receiving side. XmodemReceive writes the header, notes the progress row and
 * calls ReceiveFile, which checks engine and line, reads the rate and asks the sender to start
 * through AwaitFirstAnswer. Each block passes ReceiveBlockFrame, which reads number, data and
 * check through ReceiveBytes and NAKs bad ones. ReceiveFile writes good blocks, acknowledges, and
 * waits for SOH, EOT or CAN. p.retryCount counts within one step and is reset by each
 * ReceiveBytes. Receiving::retryTotal adds up the rejections shown on screen.
 */
#include "xfer/xmodem_receive.hh"

#include <vector>

#include "kit/files/dosfs.hh"
#include "kit/host/host.hh"
#include "kit/serial/serial.hh"
#include "screen/helpers.hh"
#include "xfer/transfer_text.hh"
#include "xfer/xmodem.hh"

namespace quorel {

namespace {

namespace dos = kit::dos;
namespace serial = kit::serial;
namespace xm = xmodem;

// Holds what the receiving steps share; lineRate stays 2400 until ReceiveFile reads the port's
// rate.
struct Receiving {
  App& app;
  XmodemParams& p;
  int lineRate = 2400;
  uint16_t retryTotal = 0;
};

// Takes n bytes into buf, waiting between passes about as long as the line needs to carry
// what is missing, or less when it is there sooner.
int ReceiveBytes(Receiving& r, uint8_t* buf, int n, int* received) {
  XmodemParams& p = r.p;
  int have = 0, result = xm::kOk;
  for (;;) {
    // Once more retries than the limit are used, the bytes so far are returned with 63, which
    // ReceiveBlockFrame treats as a rejected block.
    if (p.retryCount > p.retryLimit) {
      result = xm::kShortBlock;
      break;
    }
    int taken = 0, waiting = 0;
    uint16_t status = 0;
    int code = r.app.kit.serial().ReadBlock(p.port, n - have, buf + have, &taken, &waiting, &status);
    if (code == serial::kOk) {
      if (status & (serial::kLost | serial::kLineError)) {
        result = xm::kLineError;
        break;
      }
      have += taken;
      if (have == n) break;
    } else if (code == serial::kNothingWaiting) {
      if (status & serial::kLost) {
        result = xm::kLineError;
        break;
      }
      WaitForInput(r.app, p, 1, kit::MsOfTicks(1));
      ++p.retryCount;
    } else {
      ++p.retryCount;
      result = code;
      break;
    }
    const int missing = n - have;
    // ticks = missing * 60 / (rate / 10), at least 1: 130 missing bytes at 2400 give 130 * 60 /
    // 240 = 32.
    int ticks = std::max(1, missing * 60 / std::max(1, r.lineRate / 10));
    if (p.retryCount <= p.retryLimit) WaitForInput(r.app, p, missing, kit::MsOfTicks(ticks));
  }
  *received = have;
  // Reset on every return, so each call starts its own count; `received` tells the caller how far
  // it got.
  p.retryCount = 0;
  return result;
}

// After the block's SOH: 0 a new good block, 60 the previous block again, else a code.
int ReceiveBlockFrame(Receiving& r, uint8_t* data, uint8_t expected) {
  XmodemParams& p = r.p;
  // Each attempt reads the block number and its complement: block 3 must arrive as 3 and 252. A
  // limit of 0 allows no attempt.
  if (p.retryLimit == 0) return xm::kShortBlock;
  for (int attempt = 1; attempt <= p.retryLimit; ++attempt) {
    const bool last = attempt == p.retryLimit;
    p.retryCount = 0;
    uint8_t head[2];
    int got = 0;
    int code = ReceiveBytes(r, head, 2, &got);
    if (code != xm::kOk && code != xm::kShortBlock) return code;
    bool reject = false;
    // When nothing came, the next attempt follows without a NAK; the last one gives up with 63.
    if (got == 0) {
      if (last) return xm::kShortBlock;
      continue;
    }
    if (got == 1) {
      reject = true;
    } else if (head[0] == expected && 255 - head[1] == expected) {
      code = ReceiveBytes(r, data, p.blockSize, &got);
      if (code == xm::kShortBlock) {
        reject = true;
      } else if (code != xm::kOk) {
        return code;
      } else {
        uint16_t check = 0;
        if (ComputeCheck(r.app, data, p, &check) != xm::kOk) return xm::kUnknownCheck;
        uint8_t sent[2] = {0, 0};
        code = ReceiveBytes(r, sent, p.checkLength, &got);
        if (code == xm::kShortBlock) {
          reject = true;
        } else if (code != xm::kOk) {
          return code;
        } else {
          // One checksum byte, or two CRC bytes high first: 0x12 then 0x34 make 0x1234.
          uint16_t value = p.checkKind == 0 ? sent[0] : uint16_t(sent[0] << 8 | sent[1]);
          if (value == check) return xm::kOk;
          if (last) return p.checkKind == 0 ? xm::kChecksumFailed : xm::kCrcFailed;
          reject = true;
        }
      }
    } else if (uint8_t(head[0] + 1) == expected) {
      // The sender repeats the block already acknowledged: its data and check are dropped.
      std::vector<uint8_t> scratch(p.blockSize);
      code = ReceiveBytes(r, scratch.data(), p.blockSize, &got);
      if (code == xm::kShortBlock) {
        reject = true;
      } else if (code != xm::kOk) {
        return code;
      } else {
        ++p.retryCount;
        return xm::kRepeatedBlock;
      }
    } else {
      reject = true;
    }
    if (!reject) continue;
    // Each rejection adds to the displayed total. The five-tick pause lets the rest of a bad block
    // arrive, so the discard in SendControlChar removes it.
    ++r.retryTotal;
    kit::WaitTicks(r.app.host, 5);
    // The input is emptied before the NAK, never after: a sender that answers at once would
    // have its new block thrown away.
    code = SendControlChar(r.app, p.port, p.nakChar);
    if (code != xm::kOk) return code;
    uint8_t ch = 0;
    // The resent block's SOH is consumed here, so the next attempt starts at its number. A CAN
    // means the sender gave up; a time-out returns WaitForChar's code.
    code = WaitForChar(r.app, std::string{char(p.sohChar), char(p.canChar)}, p, &ch, 3);
    if (code != xm::kOk) return code;
    if (ch == p.canChar) return xm::kSenderCancelled;
    if (last) return xm::kShortBlock;
  }
  return xm::kShortBlock;
}

// An EOT travels alone and its sender then waits for the answer. One followed at once by other
// bytes is a byte of a block whose start was damaged, and taking it for the end would cut the
// file short without a word. Doubled EOTs are still the end.
bool EotStandsAlone(App& app, const XmodemParams& p) {
  // Waits up to two ticks for anything behind the EOT, then drains the input; only further EOTs
  // may follow. The drained bytes are gone either way.
  WaitForInput(app, p, 1, kit::MsOfTicks(2));
  for (;;) {
    uint8_t more[64];
    int taken = 0, waiting = 0;
    uint16_t status = 0;
    if (app.kit.serial().ReadBlock(p.port, int(sizeof more), more, &taken, &waiting, &status) != serial::kOk) return true;
    for (int i = 0; i < taken; ++i)
      if (more[i] != p.eotChar) return false;
  }
}

// Sends start requests until a block, an EOT or a CAN comes.
int AwaitFirstAnswer(Receiving& r, uint8_t* answer) {
  XmodemParams& p = r.p;
  // NAK asks for the checksum kind, "C" for either CRC kind.
  const uint8_t request = p.checkKind == 0 ? p.nakChar : uint8_t('C');
  const std::string accepted{char(p.sohChar), char(p.eotChar), char(p.canChar)};
  p.retryCount = 0;
  for (;;) {
    int code = r.app.kit.serial().DiscardInput(p.port);
    // Each request goes to an emptied input. Every expired wait and every damaged first block adds
    // one to retryCount; with the default limit of 12, the 13th ends the start with 61.
    if (code == xm::kOk) code = SendControlChar(r.app, p.port, request);
    if (code != xm::kOk) return code;
    code = WaitForChar(r.app, accepted, p, answer, p.responseTimeout);
    if (code != xm::kOk && code != xm::kNothing) return code;
    if (code == xm::kOk && *answer == p.eotChar && !EotStandsAlone(r.app, p)) {
      ++p.retryCount;  // a damaged first block: ask again
    } else if (code == xm::kOk) {
      // SOH or a lone EOT is returned for ReceiveFile to act on; CAN becomes 67.
      return *answer == p.canChar ? xm::kSenderCancelled : xm::kOk;
    }
    if (p.retryCount > p.retryLimit) return xm::kNoStart;
  }
}

void ShowHeader(App& app, const std::string& name) {
  using namespace xfer_text;
  Line(app, "** Entering XMODEM Transfer Mode. ");
  Line(app, "**");
  Line(app, "** RECEIVING File: ", false);
  BrightAtCursor(app, name);
  app.screen.PutText("\r\n");
  Line(app, "**");
  Line(app, "**   Length       Retrys");
  Line(app, "**  ------------  ------");
  Line(app, "** ", false);
}

int ReceiveFile(Receiving& r, const std::string& name, dos::File& file, uint16_t& count, int progressRow) {
  XmodemParams& p = r.p;
  App& app = r.app;
  if (!app.xfer.xmodemReady) return xm::kNotReady;
  int code = CheckLineForTransfer(app, p);
  if (code != xm::kOk) return code;
  int rateIndex = 0;
  code = app.kit.serial().GetLineParameter(p.port, 1, &rateIndex);
  if (code != xm::kOk) return code;
  // A rate index outside the table is clamped to its first or last entry.
  r.lineRate = serial::kRates[size_t(std::clamp(rateIndex, 0, int(serial::kRates.size()) - 1))];
  uint8_t answer = 0;
  code = AwaitFirstAnswer(r, &answer);
  if (code != xm::kOk) return code;
  // An empty file: its sender waits for the EOT to be acknowledged like any other.
  if (answer == p.eotChar) return app.kit.serial().SendChar(p.port, p.ackChar);
  // The file is created only now, after the first SOH, so an empty transfer leaves none.
  if (file.Open(name, dos::File::Mode::kCreate) != dos::kOk) return xm::kCannotCreate;
  std::vector<uint8_t> block(p.blockSize);
  uint8_t lastGood = 0;
  uint32_t bytesReceived = 0;
  const std::string between{char(p.sohChar), char(p.eotChar), char(p.canChar)};
  for (;;) {
    // Both counts go up before the block is read, so the display shows the block in progress: 128
    // bytes before the first block at the default size.
    ++count;
    bytesReceived += p.blockSize;
    xfer_text::BrightAt(app, progressRow, 4, xfer_text::RightJustified(bytesReceived, 12));
    xfer_text::BrightAt(app, progressRow, 21, xfer_text::ThreeDigits(r.retryTotal));
    const uint8_t expected = uint8_t(lastGood + 1);
    code = ReceiveBlockFrame(r, block.data(), expected);
    if (code != xm::kOk && code != xm::kRepeatedBlock) return code;
    if (EscapePressed(app)) return xm::kUserCancelled;
    if (code == xm::kOk) {
      if (file.Write(block.data(), block.size()) != dos::kOk) return xm::kCannotWrite;
      lastGood = expected;
    }
    code = SendControlChar(app, p.port, p.ackChar);
    if (code != xm::kOk) return code;
    // An EOT with bytes behind it is taken for a damaged SOH and NAKed, at most retryLimit times
    // before 63.
    for (int strayEots = 0;; ++strayEots) {
      code = WaitForChar(app, between, p, &answer, p.responseTimeout);
      if (code != xm::kOk) return code;
      if (answer == p.canChar) return xm::kSenderCancelled;
      if (answer == p.sohChar) break;
      if (EotStandsAlone(app, p)) return app.kit.serial().SendChar(p.port, p.ackChar);
      // The next block came damaged: asked for again like any rejected block.
      if (strayEots >= p.retryLimit) return xm::kShortBlock;
      ++r.retryTotal;
      code = SendControlChar(app, p.port, p.nakChar);
      if (code != xm::kOk) return code;
    }
  }
}

}  // namespace

// Codes 2, 3 and 51 read as internal errors; unknown codes print their number.
std::string ReceiveErrorText(int result) {
  switch (result) {
    case 2:
    case 3:
    case xm::kNotReady: return "Quorel Internal Error " + std::to_string(result);
    case 7: return "Serial port will not transfer data out. ";
    case xm::kNothing: return "Cannot read from serial port. ";
    case xm::kUnknownCheck: return "Unrecognized error checking protocol.";
    case xm::kNoStart: return "No startup request received.";
    case xm::kUnexpectedChar: return "Invalid character received. ";
    case xm::kShortBlock: return "Full packet not received.";
    case xm::kLineError: return "Framing , parity, or over-run error.";
    case xm::kChecksumFailed: return "Checksum error checking failed.";
    case xm::kCrcFailed: return "CRC error checking failed.";
    case xm::kSenderCancelled: return "Sender CANCELLED transmit request.";
    case xm::kCannotCreate: return "Cannot open file.";
    case xm::kCannotWrite: return "Cannot write file.";
    case xm::kCannotCloseReceived: return "Cannot close file.";
    case xm::kUserCancelled: return "File transfer CANCELLED by user request.\a";
    default: return "QUOREL ERROR " + std::to_string(result);
  }
}

int XmodemReceive(App& app, const std::string& name, XmodemParams& p, uint16_t& counter) {
  ShowHeader(app, name);
  const int progressRow = app.screen.WhereY();
  Receiving r{app, p};
  uint16_t count = 0;
  dos::File file;
  int result = ReceiveFile(r, name, file, count, progressRow);
  // The file is closed on every path that opened it; a close failure only replaces success.
  if (file.IsOpen() && file.Close() != dos::kOk && result == xm::kOk) result = xm::kCannotCloseReceived;
  counter = count;
  xfer_text::Report(app, result == xm::kOk, "File Transfer OK !. ", ReceiveErrorText(result));
  // Any failure, a user cancel included, is answered with a CAN to the sender.
  if (result != xm::kOk) app.kit.serial().SendChar(p.port, p.canChar);
  return result;
}

}  // namespace quorel
