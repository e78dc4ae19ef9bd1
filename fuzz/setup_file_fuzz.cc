// Any bytes as the 215-byte set-up record (shorter input padded with zeros), in memory:
// decoding and encoding again gives back the same bytes, the decoded values survive a
// second round, and every value's text keeps its field's width, a value outside its
// table showing as "?".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/setup.hh"

namespace {

using namespace quorel;

void Width(const std::string& text, size_t width) {
  if (text.size() != width) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > size_t(kSetupRecordSize)) return -1;  // bytes past the record mean nothing: keep them out of the corpus
  uint8_t bytes[kSetupRecordSize] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);

  const CommSetup s = DecodeSetup(bytes);
  const auto encoded = EncodeSetup(s);
  if (std::memcmp(encoded.data(), bytes, sizeof bytes) != 0) std::abort();
  if (!(DecodeSetup(encoded.data()) == s)) std::abort();

  Width(PortText(s.portNumber), 1);
  Width(BaudText(s.baudIndex), 5);
  Width(WordLengthText(s.wordLengthIndex), 1);
  Width(StopBitsText(s.stopBitsIndex), 1);
  Width(ParityText(s.parityIndex), 5);
  Width(HandshakeText(s.handshakeIndex), 7);
  Width(EmulationText(s.emulationIndex), 6);
  Width(EchoText(s.terminalEcho), 3);
  Width(LinefeedText(s.addLinefeed), 4);
  Width(OnOffText(s.autoModemSetup), 3);
  Width(DialMethodText(s.dialMethod), 5);
  Width(SpeakerText(s.speakerMode), 17);
  Width(ModulationText(s.modulation1200), 10);
  Width(LineTypeText(s.lineType), 7);
  Width(ProtocolText(s.transferProtocol), 18);
  Width(PrinterText(s.printerPort), 4);
  Width(SpeakerCommand(s.speakerMode), 4);
  // Texts of the strings never reach past their capacity, whatever the length byte says.
  if (s.logFileName.Text().size() > 64 || s.phonebookDirectory.Text().size() > 32 ||
      s.masterPassword.Text().size() > 16)
    std::abort();
  const LineSettings line = DeriveLineSettings(s);
  if (line.baudRate != BaudRateOf(s.baudIndex)) std::abort();
  return 0;
}
