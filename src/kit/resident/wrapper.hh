// The resident copy on Linux: the user's shell on a pty of the terminal's size, with
// every byte relayed both ways as soon as it is read (one poll() loop, no timers but
// the held ESC of the hot-key filter). The shell's output also goes to a ScreenMirror.
// Alt-= runs the pop-up on a kit of its own; meanwhile the shell's output only reaches
// the mirror, and afterwards the terminal is painted back from it. Window size
// changes go to the shell; when the shell ends the wrapper gives the terminal back
// and returns the shell's exit code.
//
// Registration: a control socket (control.hh) in the private directory; its path
// reaches the shell in the environment. FIND, UNHOOK and FREE are answered only to
// the same user on this very pty.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/resident/control_server.hh"
#include "kit/resident/popup.hh"

namespace kit::resident {

class Wrapper {
 public:
  // Registers the copy: the private directory checked, the socket listening. Null with the
  // reason in *error (not on a terminal, a directory refused, ...).
  static std::unique_ptr<Wrapper> Install(std::string* error);
  ~Wrapper();

  // Runs argv (empty: $SHELL, else /bin/sh) until it ends; returns its exit code.
  // popUp is used while the copy is hooked.
  int Run(PopUp& popUp, const std::vector<std::string>& argv, std::string* error);

  const std::string& SocketPath() const { return server_->Path(); }

 private:
  Wrapper() = default;
  struct Session;
  std::unique_ptr<ControlServer> server_;
};

}  // namespace kit::resident
