// What the wrapper runs when the hot key is pressed: one use of a program on the
// 80x25 text screen of a kit made for that moment over the user's terminal. The
// program under the wrapper keeps running meanwhile; when Run returns the wrapper
// paints the terminal back as that program left it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kit {
class Kit;
}

namespace kit::resident {

class PopUp {
 public:
  virtual ~PopUp() = default;
  virtual void Run(Kit& kit) = 0;
};

// A descriptor served while the pop-up runs (the child's output, the control socket).
struct PopUpWatch {
  int fd;
  std::function<short()> wanted;
  std::function<void(short)> ready;
};

enum class PopUpEnd { kClosed, kEndRequested, kNoKit };

// Makes a kit on the user's terminal, runs popUp on it with the watches served by its
// host, and gives the terminal back in the modes it had before.
PopUpEnd RunPopUpOnTerminal(PopUp& popUp, const std::vector<PopUpWatch>& watches, std::string* error);

}  // namespace kit::resident
