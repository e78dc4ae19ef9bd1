// The set-up record: every user setting of the program, kept as one packed 215-byte
// record in memory and in QUOREL.DAT, plus the line parameters derived from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorel {

constexpr int kSetupRecordSize = 215;

// A length-prefixed string of fixed capacity, as records store them.
template <int N>
struct PString {
  uint8_t length = 0;
  std::array<char, N> chars{};
  // The text; a length beyond the capacity is cut to the capacity.
  std::string Text() const { return std::string(chars.data(), length > N ? N : length); }
  void Assign(std::string_view s) {
    length = uint8_t(s.size() > N ? N : s.size());
    chars.fill(0);
    for (int i = 0; i < length; ++i) chars[i] = s[i];
  }
  bool operator==(const PString&) const = default;
};

struct CommSetup {
  uint8_t reserved0 = 0;
  int16_t portNumber = 0;
  int16_t baudIndex = 0;
  int16_t wordLengthIndex = 0;
  int16_t stopBitsIndex = 0;
  int16_t parityIndex = 0;
  int16_t handshakeIndex = 0;
  int16_t emulationIndex = 0;
  int16_t terminalEcho = 0;
  int16_t addLinefeed = 0;
  int16_t printerPort = 0;
  PString<64> logFileName;
  uint8_t autoDisconnect = 0;
  int32_t screenSaverSeconds = 0;
  PString<32> phonebookDirectory;
  PString<32> reservedText;
  PString<16> masterPassword;
  uint8_t serialEnabled = 0;
  uint8_t reservedFlag1 = 0;
  uint8_t reservedFlag2 = 0;
  int16_t transferProtocol = 0;
  int16_t maxRetries = 0;
  uint8_t autoModemSetup = 0;
  int16_t ringsToAnswer = 0;
  int16_t dialToneWait = 0;
  int16_t carrierWait = 0;
  int16_t commaPause = 0;
  int16_t carrierRecognize = 0;
  int16_t carrierLossHangup = 0;
  int16_t dialMethod = 0;
  uint16_t reservedWord = 0;
  int16_t speakerMode = 0;
  int16_t modulation1200 = 0;
  int16_t lineType = 0;
  int16_t localAreaCode = 0;
  uint8_t addLongDistanceOne = 0;
  std::array<uint16_t, 4> portAddress{};
  bool operator==(const CommSetup&) const = default;
};

// Byte image of the record (little-endian, packed) and back.
std::array<uint8_t, kSetupRecordSize> EncodeSetup(const CommSetup& s);
CommSetup DecodeSetup(const uint8_t* bytes);

// Every field but reserved0 and reservedWord set to its default.
void SetDefaults(CommSetup& s);

// The line parameters of the line that is, or will be, open.
struct LineSettings {
  int16_t baudRate = 0;
  int16_t dataBits = 0;
  int16_t stopBits = 0;
  int16_t parity = 0;
};

// Baud rate for an index; 0 for an index outside the table.
int16_t BaudRateOf(int index);
LineSettings DeriveLineSettings(const CommSetup& s);

// Texts that show each coded value; an index outside its table gives "?" padded to the table's width.
std::string PortText(int v);
std::string BaudText(int v);
std::string WordLengthText(int v);
std::string StopBitsText(int v);
std::string ParityText(int v);
std::string HandshakeText(int v);
std::string EmulationText(int v);
std::string EchoText(int v);
std::string LinefeedText(int v);
std::string OnOffText(int v);            // autoModemSetup
std::string DialMethodText(int v);
std::string SpeakerText(int v);
std::string ModulationText(int v);
std::string LineTypeText(int v);
std::string ProtocolText(int v);         // 1..3
std::string PrinterText(int v);          // 1..3
std::string SpeakerCommand(int v);       // "M   ", "M1L1", ...
// Line settings as the terminal's status line shows them: "8-1-N", and the baud rate padded
// to 5; a value outside its range shows as "?" in its place, so a field never runs over.
std::string LineFormatText(const LineSettings& l);
std::string BaudRateText(int rate);

}  // namespace quorel
