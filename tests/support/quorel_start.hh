// Bringing the real quorel to its main menu on a pty quickly, for end-to-end tests: a
// set-up file written beforehand (no missing-file message to wait out) and a key at the
// title (no six-second splash; only the slide-in remains).
//
//   ScratchDir dir;
//   PtyScreen p;
//   ASSERT_TRUE(StartAtMainMenu(p, dir, {"QUOREL_COM1=modem"})) << p.Text();
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/setup.hh"
#include "support/paths.hh"
#include "support/pty_screen.hh"

namespace testing_support {

// Writes QUOREL.DAT in dir: the defaults, then whatever change does to them.
void WriteSetupFile(const ScratchDir& dir, const std::function<void(quorel::CommSetup&)>& change = nullptr);

// Starts argv (quorel itself when empty) in dir with QUOREL_HOME and QUOREL_LOCK_DIR set
// (env may add or override), writing a default QUOREL.DAT and an empty QUOREL.PHN first when
// dir has none, skips
// the title with a key and waits until the main menu is drawn.
bool StartAtMainMenu(PtyScreen& p, const ScratchDir& dir, const std::vector<std::string>& env,
                     std::vector<std::string> argv = {});

}  // namespace testing_support
