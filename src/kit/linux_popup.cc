// A pop-up over the terminal of a resident wrapper: a Linux kit made for one use,
// whose host also serves the wrapper's descriptors while the pop-up waits for keys.
#include "kit/host/program_end.hh"
#include "kit/kit.hh"
#include "kit/resident/popup.hh"

namespace kit::resident {

PopUpEnd RunPopUpOnTerminal(PopUp& popUp, const std::vector<PopUpWatch>& watches, std::string* error) {
  std::unique_ptr<Kit> kit = MakeLinuxKit(error);
  if (!kit) return PopUpEnd::kNoKit;
  std::vector<std::unique_ptr<IoWatch>> served;
  for (const PopUpWatch& w : watches)
    if (w.fd >= 0) served.push_back(std::make_unique<IoWatch>(kit->host().Io(), w.fd, w.wanted, w.ready));
  try {
    popUp.Run(*kit);
  } catch (const ProgramEnd&) {
    return PopUpEnd::kEndRequested;
  }
  return PopUpEnd::kClosed;
}

}  // namespace kit::resident
