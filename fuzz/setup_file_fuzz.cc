// Loads arbitrary bytes as QUOREL.DAT, shows every value text and saves the record again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.hh"
#include "core/setup_file.hh"
#include "kit/kit.hh"

namespace {

std::string Texts(const quorel::CommSetup& s) {
  using namespace quorel;
  return PortText(s.portNumber) + BaudText(s.baudIndex) + WordLengthText(s.wordLengthIndex) +
         StopBitsText(s.stopBitsIndex) + ParityText(s.parityIndex) + HandshakeText(s.handshakeIndex) +
         EmulationText(s.emulationIndex) + EchoText(s.terminalEcho) + LinefeedText(s.addLinefeed) +
         OnOffText(s.autoModemSetup) + DialMethodText(s.dialMethod) + SpeakerText(s.speakerMode) +
         ModulationText(s.modulation1200) + LineTypeText(s.lineType) + ProtocolText(s.transferProtocol) +
         PrinterText(s.printerPort) + SpeakerCommand(s.speakerMode) + s.logFileName.Text() +
         s.phonebookDirectory.Text() + s.masterPassword.Text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool inDir = [] {
    char tmpl[] = "/tmp/quorel-fuzz-XXXXXX";
    return mkdtemp(tmpl) && chdir(tmpl) == 0;
  }();
  if (!inDir) return 0;
  if (FILE* f = std::fopen("QUOREL.DAT", "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  kit::HeadlessKit k;
  quorel::App app(k);
  quorel::LoadSetup(app);
  volatile size_t n = Texts(app.setup).size();
  (void)n;
  quorel::SaveSetup(app);
  return 0;
}
