// The virtual modem's command parsing: the input is what a terminal types at the modem (lines
// picked out, parsed and run on a telephone line that does nothing), and also one command
// line for the parser alone. Some byte values also move the clock or make the line report a
// call, a caller or a hang-up, so calls, the escape and ringing are reached too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "modem/modem_core.hh"
#include "modem/modem_parser.hh"

namespace {

struct QuietPhone : modem::ModemPhone {
  void Dial(const std::string&) override {}
  bool Answer() override { return true; }
  void HangUp() override {}
  void Send(const uint8_t*, size_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<modem::AtCommand> commands;
  modem::ParseAtCommands(std::string_view(reinterpret_cast<const char*>(data), size), &commands);

  QuietPhone phone;
  modem::ModemCore modem(phone);
  int64_t now = 0;
  for (size_t i = 0; i < size; ++i) {
    uint8_t c = data[i];
    now += (c & 0x0F) * 37;
    switch (c) {
      case 0xF0: modem.CallConnected(now); break;
      case 0xF1: modem.CallFailed(now); break;
      case 0xF2: modem.IncomingCall(now); break;
      case 0xF3: modem.CallerGone(); break;
      case 0xF4: modem.FarEndClosed(); break;
      case 0xF5:
        if (modem.RoomForFarEnd()) modem.FromFarEnd(data, size);
        break;
      default: break;
    }
    modem.Tick(now);
    if (modem.TakesInput(now)) modem.FromTerminal(c, now);
    // The terminal reads what the modem says; it must never pile up without bound.
    if (modem.Output().size() > 2 * modem::ModemCore::kOutputLimit + 4096) std::abort();
    modem.Output().clear();
  }
  return 0;
}
