/*
 * Turns the set-up record into its packed 215-byte image and back, field by field, through Writer
 * and Reader. It also fills in default settings, derives line parameters from the coded indices,
 * and gives each coded value a fixed-width text. EncodeSetup and DecodeSetup walk the fields in
 * the same order, so a field added to one must be added at the same place in the other. Every text
 * lookup goes through Lookup, so an index outside its table still yields a text of the table's
 * width.
 */
#include "app/setup.hh"

#include <cstring>

#include "app/record_bytes.hh"
#include "kit/serial/serial.hh"

namespace quorel {

namespace {

// A coded value's text, or "?" padded to the width of the table for a value outside it.
template <size_t N>
std::string Lookup(const char* const (&table)[N], int index, int first = 0) {
  // Shifts tables whose first code is 1. The width of the "?" comes from table[0], so every entry
  // of a table must be as wide as the first. For example, PortText(0) gives i = -1 and returns
  // "?", while BaudText(9) returns "?" plus four spaces.
  int i = index - first;
  if (i >= 0 && i < int(N)) return table[i];
  std::string q = "?";
  q.resize(std::strlen(table[0]), ' ');
  return q;
}

}  // namespace

// The writes add up to exactly 215 bytes: 1 + 10×2 + 65 + 1 + 4 + 33 + 33 + 17 + 3 + 2 + 2 + 1 +
// 7×2 + 2 + 4×2 + 1 + 4×2. Signed fields are written as their two's-complement bits, so -1 is
// stored as FF FF.
std::array<uint8_t, kSetupRecordSize> EncodeSetup(const CommSetup& s) {
  std::array<uint8_t, kSetupRecordSize> out{};
  Writer w(out.data());
  w.U8(s.reserved0);
  for (int16_t v : {s.portNumber, s.baudIndex, s.wordLengthIndex, s.stopBitsIndex, s.parityIndex, s.handshakeIndex,
                    s.emulationIndex, s.terminalEcho, s.addLinefeed, s.printerPort})
    w.U16(uint16_t(v));
  w.Str(s.logFileName);
  w.U8(s.autoDisconnect);
  w.U32(uint32_t(s.screenSaverSeconds));
  w.Str(s.phonebookDirectory);
  w.Str(s.reservedText);
  w.Str(s.masterPassword);
  w.U8(s.serialEnabled);
  w.U8(s.reservedFlag1);
  w.U8(s.reservedFlag2);
  w.U16(uint16_t(s.transferProtocol));
  w.U16(uint16_t(s.maxRetries));
  w.U8(s.autoModemSetup);
  for (int16_t v : {s.ringsToAnswer, s.dialToneWait, s.carrierWait, s.commaPause, s.carrierRecognize,
                    s.carrierLossHangup, s.dialMethod})
    w.U16(uint16_t(v));
  w.U16(s.reservedWord);
  for (int16_t v : {s.speakerMode, s.modulation1200, s.lineType, s.localAreaCode}) w.U16(uint16_t(v));
  w.U8(s.addLongDistanceOne);
  for (uint16_t a : s.portAddress) w.U16(a);
  return out;
}

// Reads all 215 bytes from bytes, which must hold that many. Every byte lands in some field, and
// string length bytes are kept as stored even past capacity, so encoding the result gives back the
// same image.
CommSetup DecodeSetup(const uint8_t* bytes) {
  CommSetup s;
  Reader r(bytes);
  s.reserved0 = r.U8();
  for (int16_t* f : {&s.portNumber, &s.baudIndex, &s.wordLengthIndex, &s.stopBitsIndex, &s.parityIndex,
                     &s.handshakeIndex, &s.emulationIndex, &s.terminalEcho, &s.addLinefeed, &s.printerPort})
    *f = r.S16();
  r.Str(s.logFileName);
  s.autoDisconnect = r.U8();
  s.screenSaverSeconds = r.S32();
  r.Str(s.phonebookDirectory);
  r.Str(s.reservedText);
  r.Str(s.masterPassword);
  s.serialEnabled = r.U8();
  s.reservedFlag1 = r.U8();
  s.reservedFlag2 = r.U8();
  s.transferProtocol = r.S16();
  s.maxRetries = r.S16();
  s.autoModemSetup = r.U8();
  for (int16_t* f : {&s.ringsToAnswer, &s.dialToneWait, &s.carrierWait, &s.commaPause, &s.carrierRecognize,
                     &s.carrierLossHangup, &s.dialMethod})
    *f = r.S16();
  s.reservedWord = r.U16();
  for (int16_t* f : {&s.speakerMode, &s.modulation1200, &s.lineType, &s.localAreaCode}) *f = r.S16();
  s.addLongDistanceOne = r.U8();
  for (uint16_t& a : s.portAddress) a = r.U16();
  return s;
}

void SetDefaults(CommSetup& s) {
  s.portNumber = 1;
  s.baudIndex = 5;
  s.wordLengthIndex = 3;
  s.stopBitsIndex = 0;
  s.parityIndex = 0;
  s.handshakeIndex = 0;
  s.emulationIndex = 0;
  s.terminalEcho = 1;
  s.addLinefeed = 1;
  s.printerPort = 1;
  s.logFileName.Assign("MODEM.LOG");
  s.autoDisconnect = 1;
  s.screenSaverSeconds = 300;
  s.phonebookDirectory.Assign("");
  s.reservedText.Assign("");
  s.masterPassword.Assign("PLIMTO");
  s.serialEnabled = 1;
  s.reservedFlag1 = 1;
  s.reservedFlag2 = 1;
  s.transferProtocol = 1;
  s.maxRetries = 12;
  s.autoModemSetup = 0;
  s.ringsToAnswer = 0;
  s.dialToneWait = 2;
  s.carrierWait = 30;
  s.commaPause = 2;
  s.carrierRecognize = 6;
  s.carrierLossHangup = 14;
  s.dialMethod = 0;
  s.speakerMode = 2;
  s.modulation1200 = 0;
  s.lineType = 0;
  s.localAreaCode = 0;
  s.addLongDistanceOne = 0;
  s.portAddress = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
}

int16_t BaudRateOf(int index) {
  return (index >= 0 && index < int(kit::serial::kRates.size())) ? int16_t(kit::serial::kRates[size_t(index)]) : 0;
}

// The indices are offsets: wordLengthIndex 3 gives 8 data bits and stopBitsIndex 0 gives 1 stop
// bit, while parity stays an index. Nothing is range-checked here, so a bad index gives bad bits.
LineSettings DeriveLineSettings(const CommSetup& s) {
  LineSettings l;
  l.baudRate = BaudRateOf(s.baudIndex);
  l.dataBits = int16_t(s.wordLengthIndex + 5);
  l.stopBits = int16_t(s.stopBitsIndex + 1);
  l.parity = s.parityIndex;
  return l;
}

// Ports are coded from 1: portNumber 1 shows as "1".
std::string PortText(int v) { return Lookup({"1", "2", "3", "4"}, v, 1); }
std::string BaudText(int v) {
  return Lookup({"110  ", "150  ", "300  ", "600  ", "1200 ", "2400 ", "4800 ", "9600 ", "19200"}, v);
}
std::string WordLengthText(int v) { return Lookup({"5", "6", "7", "8"}, v); }
std::string StopBitsText(int v) { return Lookup({"1", "2"}, v); }
std::string ParityText(int v) { return Lookup({"NONE ", "EVEN ", "ODD  ", "MARK ", "SPACE"}, v); }
std::string HandshakeText(int v) { return Lookup({"NONE   ", "XonXoff", "CTS    "}, v); }
std::string EmulationText(int v) { return Lookup({"TTY   ", "ANSI  ", "VT100 "}, v); }
std::string EchoText(int v) { return Lookup({"OFF", "ON "}, v); }
std::string LinefeedText(int v) { return Lookup({"NO  ", "YES "}, v); }
std::string OnOffText(int v) { return Lookup({"OFF", "ON "}, v); }
std::string DialMethodText(int v) { return Lookup({"TONE ", "PULSE"}, v); }
std::string SpeakerText(int v) {
  return Lookup({"Always OFF       ", "ON until CD - LOW", "ON until CD - MED", "ON until CD - HI ",
                 "Always ON   - LOW", "Always ON   - MED", "Always ON   - HI "},
                v);
}
std::string ModulationText(int v) { return Lookup({"BELL  212a", "CCITT V.22"}, v); }
std::string LineTypeText(int v) { return Lookup({"DIAL-UP", "LEASED "}, v); }
std::string ProtocolText(int v) {
  // Protocols are coded from 1, so 1 shows "Xmodem w/ Checksum".
  return Lookup({"Xmodem w/ Checksum", "Xmodem w/ CRC-SDLC", "Xmodem w/ CRC-16  "}, v, 1);
}
std::string PrinterText(int v) { return Lookup({"LPT1", "LPT2", "LPT3"}, v, 1); }
std::string SpeakerCommand(int v) { return Lookup({"M   ", "M1L1", "M1L2", "M1L3", "M2L1", "M2L2", "M2L3"}, v); }

// Undoes the offsets of DeriveLineSettings. With 8 data bits, 1 stop bit and parity 0, this gives
// "8" + "-" + "1" + "-" + "N" = "8-1-N". An out-of-range parity gives "?" as its first character.
std::string LineFormatText(const LineSettings& l) {
  return WordLengthText(l.dataBits - 5) + "-" + StopBitsText(l.stopBits - 1) + "-" + ParityText(l.parity).substr(0, 1);
}

// Always returns five characters: 2400 gives "2400 " and 19200 gives "19200", while zero, negative
// or six-digit rates give "?" padded with spaces.
std::string BaudRateText(int rate) {
  std::string t = rate > 0 && rate <= 99999 ? std::to_string(rate) : "?";
  t.resize(5, ' ');
  return t;
}

}  // namespace quorel
