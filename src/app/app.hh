// The program's state: the kit it runs on and every module's state, in one place so
// that tests can run the program's code on a fresh headless kit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/setup.hh"
#include "comm/comm_state.hh"
#include "kit/files/dosfs.hh"
#include "kit/kit.hh"
#include "phonebook/phonebook_state.hh"
#include "screen/screen_state.hh"
#include "terminal/capture_state.hh"
#include "terminal/emulation_state.hh"
#include "terminal/terminal_state.hh"
#include "util/util_state.hh"
#include "xfer/xfer_state.hh"

namespace quorel {

constexpr int kScreenImageSize = 4000;
using ScreenImage = std::vector<uint8_t>;

struct HelpState {
  bool helpAvailable = false;
  kit::dos::File file;
};

struct App {
  explicit App(kit::Kit& k) : kit(k), screen(k.screen()), keyboard(k.keyboard()), host(k.host()) {}

  kit::Kit& kit;
  kit::TextScreen& screen;
  kit::Keyboard& keyboard;
  kit::Host& host;

  CommSetup setup;
  bool setupDirty = false;
  // QUOREL.DAT is there but could not be read: this run never writes over it.
  bool setupFileUnread = false;
  // Writes QUOREL.DAT. The set-up file belongs to the program core, above every screen that
  // saves, so the core hands its save in here at start.
  void (*saveSetup)(App& app) = nullptr;
  // Shows a help page. Help belongs to the program core too; screens below it call this.
  void (*showHelp)(App& app, int32_t page) = nullptr;
  // The XMODEM prompts of Alt-S and Alt-R: file transfer sits above terminal mode, so the
  // core hands them in here at start.
  void (*sendFilePrompt)(App& app) = nullptr;
  void (*receiveFilePrompt)(App& app) = nullptr;
  LineSettings lineSettings;

  ScreenState scr;
  uint16_t lastKey = 0;
  int32_t lastKeyTime = 0;

  std::vector<ScreenImage> screenImages;   // images 1..10 at [0..9]
  std::string versionText = "1.4";
  HelpState help;

  Phonebook phonebook;
  ModemState modem;
  TerminalState terminal;
  EmulationState emulation;
  CaptureState capture;
  UtilityState util;
  XferState xfer;
};

}  // namespace quorel
