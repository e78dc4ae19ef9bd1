// Feeds arbitrary bytes to the ANSI/VT100/TTY parser on an 80x25 headless screen,
// switching the emulation every 64 bytes so sequences cross emulations, and checks
// that the cursor stays in the terminal area and the status row is never written.
#include <cstdint>
#include <string>

#include "app/app.hh"
#include "kit/kit.hh"
#include "terminal/emulation.hh"
#include "terminal/screen_writer.hh"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  kit::HeadlessKit k;
  quorel::App app(k);
  app.terminal.lfAfterCr = data[0] & 0x80;
  k.screen().WriteScreen(1, 25, std::string(80, 'S'), 0x70, kit::WriteMode::kBoth);
  quorel::SelectTerminalArea(app);
  app.screen.SetTextAttr(kit::Attr(14, 0));
  std::string reply;
  for (size_t i = 1; i < size; ++i) {
    int emulation = int((data[0] + i / 64) % 3);
    quorel::Emulate(app, emulation, data[i], reply);
    int row = quorel::CursorRowInArea(app), col = quorel::CursorColInArea(app);
    if (row < 1 || row > quorel::kAreaRows || col < 1 || col > quorel::kAreaCols) __builtin_trap();
    if (app.emulation.escBuffer.size() > quorel::kEscBufferMax) __builtin_trap();
    if (app.emulation.escState < 0 || app.emulation.escState > 2) __builtin_trap();
  }
  for (int col = 1; col <= 80; ++col)
    if (app.screen.Get(col, 25) != kit::Cell{'S', 0x70}) __builtin_trap();
  return 0;
}
