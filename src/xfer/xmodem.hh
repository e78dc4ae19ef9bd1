// What the XMODEM sender and receiver share: the parameter record's set-up, the three
// check methods, the wait for an expected character and the sending primitives, all
// reporting by result code.
//
// Waits block in the host (poll on the line and the keyboard) with the deadline as the
// time-out, so a wait ends as soon as what it waits for has come.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/app.hh"
#include "xfer/xfer_state.hh"

namespace quorel::xmodem {

constexpr int kOk = 0;
constexpr int kBadPort = 2;
constexpr int kNothing = 10;
constexpr int kNotReady = 51;
constexpr int kUnknownCheck = 52;
constexpr int kNoCrcTable = 53;
constexpr int kLineNot8N = 54;
constexpr int kRepeatedBlock = 60;
constexpr int kNoStart = 61;
constexpr int kUnexpectedChar = 62;
constexpr int kShortBlock = 63;
constexpr int kLineError = 64;
constexpr int kChecksumFailed = 65;
constexpr int kCrcFailed = 66;
constexpr int kSenderCancelled = 67;
constexpr int kReceiverCancelled = 68;
constexpr int kCannotCreate = 71, kCannotWrite = 72, kCannotCloseReceived = 73;
constexpr int kNoStartRequest = 81;
constexpr int kBadStartRequest = 82;
constexpr int kBlockRejected = 84;
constexpr int kEotNotSent = 85;
constexpr int kEotWaitFailed = 86;
constexpr int kEotNotAcknowledged = 87;
constexpr int kCannotOpen = 91, kCannotRead = 92, kCannotCloseSent = 93;
constexpr int kUserCancelled = 99;

}  // namespace quorel::xmodem

namespace quorel {

// Port 1..4: fills the record with the defaults and marks the engine ready; else 2.
int XmodemInit(App& app, int port, XmodemParams& p);
// kind 1 or 2: two check bytes and a fresh table for that polynomial.
void XmodemSelectCrc(App& app, int kind, XmodemParams& p);
// The check of blockSize bytes of data: 0, 52 or 53.
int ComputeCheck(App& app, const uint8_t* data, const XmodemParams& p, uint16_t* check);
// Waits up to timeoutSeconds for a character of `accepted`; Esc counts as canChar. On
// expiry retryCount goes up and the result is 10, or 62 when the last pass read a
// character outside the set.
int WaitForChar(App& app, std::string_view accepted, XmodemParams& p, uint8_t* ch, int timeoutSeconds);
// Empties both directions, then sends the character.
int SendControlChar(App& app, int port, uint8_t ch);
int SendBytes(App& app, int count, const uint8_t* buffer, XmodemParams& p);

// The whole line is 8 data bits without XON/XOFF: 0, 54, or the serial code.
int CheckLineForTransfer(App& app, const XmodemParams& p);
// Waits until at least `need` bytes are waiting on the line or `ms` have passed.
void WaitForInput(App& app, const XmodemParams& p, int need, int64_t ms);

}  // namespace quorel
