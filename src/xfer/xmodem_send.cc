/*
 * Sends a file over the serial port with XMODEM. XmodemSend looks up the file's size, draws the
 * header and runs a chain of steps that each go ahead only while the result is still kOk: drain
 * input, check readiness and the line, wait for the receiver's start request, open the file, send
 * it block by block, then send EOT. Each step gets the shared Sending record, which carries the
 * App, the XmodemParams and a retry total kept over the whole file. p.retryCount is reset at the
 * start of each block and of the start wait, so the limit applies to each of them on its own.
 * Whatever the result, the file is closed and one report line is shown.
 */
#include "xfer/xmodem_send.hh"

#include <vector>

#include "kit/files/dosfs.hh"
#include "kit/serial/serial.hh"
#include "screen/helpers.hh"
#include "terminal/screen_writer.hh"
#include "xfer/transfer_text.hh"
#include "xfer/xmodem.hh"

namespace quorel {

namespace {

namespace dos = kit::dos;
namespace xm = xmodem;

// Every attribute bit is in the search, so the file is found whatever attributes it carries.
constexpr uint8_t kSearchAttrs = dos::kReadOnly | dos::kHidden | dos::kSystem | dos::kVolumeLabel | dos::kArchive;

// retryTotal is summed over all blocks for the progress line, while p.retryCount is reset for each
// block.
struct Sending {
  App& app;
  XmodemParams& p;
  uint16_t retryTotal = 0;
};

// One block until it is acknowledged, cancelled or the retries are used up. The frame goes
// out in one piece: fewer system calls, the same bytes on the wire.
int SendBlockFrame(Sending& s, const uint8_t* data, uint8_t& blockNumber) {
  XmodemParams& p = s.p;
  p.retryCount = 0;
  uint16_t check = 0;
  // The check is computed once, so every resend of this block goes out as the same frame.
  int code = ComputeCheck(s.app, data, p, &check);
  if (code != xm::kOk) return xm::kUnknownCheck;
  std::vector<uint8_t> frame;
  // Frame layout: SOH, block number, its complement, the data, then the check. Block 3, for
  // example, goes out as 3 followed by 252.
  frame.reserve(size_t(3 + p.blockSize + 2));
  frame.push_back(p.sohChar);
  frame.push_back(blockNumber);
  frame.push_back(uint8_t(255 - blockNumber));
  frame.insert(frame.end(), data, data + p.blockSize);
  // A checkKind of 0 puts one check byte on the wire. Any other value puts two bytes, high byte
  // first, so 0x1A2B goes out as 0x1A and then 0x2B.
  if (p.checkKind == 0) {
    frame.push_back(uint8_t(check));
  } else {
    frame.push_back(uint8_t(check >> 8));
    frame.push_back(uint8_t(check));
  }
  const std::string answers{char(p.ackChar), char(p.nakChar), char(p.canChar)};
  for (;;) {
    code = s.app.kit.serial().DiscardOutput(p.port);
    // Whatever came before the block cannot answer it: a doubled ACK of the previous block
    // taken for this block's would skip it without a word.
    if (code == xm::kOk) code = s.app.kit.serial().DiscardInput(p.port);
    if (code != xm::kOk) return code;
    code = SendBytes(s.app, int(frame.size()), frame.data(), p);
    if (code != xm::kOk) return code;
    uint8_t answer = 0;
    // Silence repeats the wait while p.retryCount stays within p.retryLimit. A character or any
    // error ends the loop.
    do {
      code = WaitForChar(s.app, answers, p, &answer, p.responseTimeout);
    } while (code == xm::kNothing && p.retryCount <= p.retryLimit);
    if (code != xm::kOk && code != xm::kNothing) return code;
    const bool acked = code == xm::kOk && answer == p.ackChar;
    const bool cancelled = code == xm::kOk && answer == p.canChar;
    // NAK, CAN and silence each count as a retry, both for this block and in the running total.
    if (!acked) {
      ++s.retryTotal;
      ++p.retryCount;
    }
    // With a retryLimit of 10, the 11th try without an ACK brings retryCount to 11 and returns
    // kBlockRejected. A CAN is reported first, even on that last try.
    if (acked || cancelled || p.retryCount > p.retryLimit) {
      if (cancelled) return xm::kReceiverCancelled;
      return p.retryCount > p.retryLimit ? xm::kBlockRejected : xm::kOk;
    }
  }
}

int AwaitStartRequest(Sending& s) {
  XmodemParams& p = s.p;
  // Only the request that matches p.checkKind is accepted: NAK for the one-byte check, 'C'
  // otherwise. The other kind arrives as an unexpected character and ends with kBadStartRequest.
  const char start = p.checkKind == 0 ? char(p.nakChar) : 'C';
  const std::string accepted{start, char(p.canChar)};
  p.retryCount = 0;
  int code;
  do {
    uint8_t ch = 0;
    code = WaitForChar(s.app, accepted, p, &ch, p.responseTimeout);
    if (code == xm::kOk && ch == p.canChar) return xm::kUserCancelled;
    if (code == xm::kUnexpectedChar) return xm::kBadStartRequest;
    if (code != xm::kOk && code != xm::kNothing) return code;
  } while (code != xm::kOk && p.retryCount <= p.retryLimit);
  return p.retryCount > p.retryLimit ? xm::kNoStartRequest : xm::kOk;
}

int EndTransmission(Sending& s) {
  XmodemParams& p = s.p;
  s.app.kit.serial().DiscardInput(p.port);  // a late answer to the last block is not the EOT's
  if (SendBytes(s.app, 1, &p.eotChar, p) != xm::kOk) return xm::kEotNotSent;
  uint8_t ch = 0;
  // Only an ACK is awaited. Silence leaves code at kNothing, which is returned as it is.
  int code = WaitForChar(s.app, std::string(1, char(p.ackChar)), p, &ch, 10);
  if (code != xm::kOk && code != xm::kNothing) return xm::kEotWaitFailed;
  if (p.retryCount > p.retryLimit) return xm::kEotNotAcknowledged;
  return code;
}

// The cursor is left on the figures row, which XmodemSend reads back as the row it updates at
// columns 4 and 35.
void ShowHeader(App& app, const std::string& name, uint32_t size) {
  using namespace xfer_text;
  CursorOn(app);
  NewLine(app);
  Line(app, "** Entering XMODEM transfer mode.");
  Line(app, "**");
  Line(app, "** SENDING file: ", false);
  BrightAtCursor(app, name);
  NewLine(app);
  Line(app, "**");
  Line(app, "**    Length        Total      Retrys");
  Line(app, "** ------------  ------------  ------");
  Line(app, "**", false);
  BrightAtCursor(app, "            0  " + RightJustified(size, 12) + "      0");
}

}  // namespace

std::string SendErrorText(int result) {
  switch (result) {
    case 3:
    case xm::kNotReady: return "Quorel Internal Error " + std::to_string(result);
    case 7: return "Serial port will not transfer data out. ";
    case xm::kUnknownCheck: return "Unrecognized error checking protocol.";
    case xm::kReceiverCancelled: return "Receiver CANCELLED transfer request.";
    case xm::kNoStartRequest: return "Receiver will not acknowledge startup request.";
    case xm::kBadStartRequest: return "Receiver does not properly acknowledge startup request.";
    case xm::kBlockRejected: return "Receiver rejected last packet.";
    case xm::kEotWaitFailed:
    case xm::kEotNotAcknowledged: return "Receiver  TIMED-OUT.";
    case xm::kCannotOpen: return "Cannot open file.";
    case xm::kCannotRead: return "Cannot read file.";
    case xm::kCannotCloseSent: return "Cannot close file";
    case xm::kUserCancelled: return "File transfer CANCELLED by user request.\a";
    default: return "QUOREL ERROR " + std::to_string(result);
  }
}

int XmodemSend(App& app, const std::string& name, XmodemParams& p, uint16_t& counter) {
  std::vector<dos::DirEntry> found;
  uint32_t size = 0;
  // If the file is not found, size stays 0. If it is found with any attribute set, its attributes
  // are cleared to 0.
  if (dos::FindFiles(name, kSearchAttrs, found) == dos::kOk && !found.empty()) {
    size = found.front().size;
    if (found.front().attr != 0) dos::SetAttr(name, 0);
  }
  ShowHeader(app, name, size);
  const int progressRow = app.screen.WhereY();
  app.screen.GotoXY(3, progressRow);

  Sending s{app, p};
  uint32_t bytesSent = 0;
  uint16_t count = 0;
  dos::File file;
  // The first code that is not kOk is kept, and every later step is skipped.
  int result = app.kit.serial().DiscardInput(p.port);
  if (result == xm::kOk && !app.xfer.xmodemReady) result = xm::kNotReady;
  if (result == xm::kOk) result = CheckLineForTransfer(app, p);
  if (result == xm::kOk) result = AwaitStartRequest(s);
  if (result == xm::kOk && file.Open(name, dos::File::Mode::kRead) != dos::kOk) result = xm::kCannotOpen;
  if (result == xm::kOk) {
    std::vector<uint8_t> block(p.blockSize);
    uint8_t blockNumber = 1;
    count = 1;
    while (result == xm::kOk && !file.Eof()) {
      size_t got = 0;
      if (file.Read(block.data(), block.size(), &got) != dos::kOk) {
        result = xm::kCannotRead;
        break;
      }
      // A short read is padded with zeros: if 40 bytes are read into a 128-byte block, bytes 40 to
      // 127 become 0.
      std::fill(block.begin() + std::ptrdiff_t(got), block.end(), uint8_t(0));
      result = SendBlockFrame(s, block.data(), blockNumber);
      if (result != xm::kOk) break;
      ++count;
      ++blockNumber;
      bytesSent += 128;
      xfer_text::BrightAt(app, progressRow, 4, xfer_text::RightJustified(bytesSent, 12));
      xfer_text::BrightAt(app, progressRow, 35, xfer_text::ThreeDigits(s.retryTotal));
      // Escape sends CAN to the receiver and ends the loop with kUserCancelled. The file is still
      // closed below.
      if (EscapePressed(app)) {
        app.kit.serial().SendChar(p.port, p.canChar);
        result = xm::kUserCancelled;
      }
    }
    if (result == xm::kOk) {
      --count;
      result = EndTransmission(s);
    }
  }
  // A close error replaces only a kOk result, so an earlier failure keeps its own text.
  if (file.IsOpen() && file.Close() != dos::kOk && result == xm::kOk) result = xm::kCannotCloseSent;
  counter = count;
  // kOk, kNothing and kEotNotSent are reported as success. Any other code is reported with
  // SendErrorText's words.
  const bool ok = result == xm::kOk || result == xm::kNothing || result == xm::kEotNotSent;
  xfer_text::Report(app, ok, "File Transfer OK !  **", SendErrorText(result));
  return result;
}

}  // namespace quorel
