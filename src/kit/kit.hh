// The platform kit: every service the programs use, behind one object. The Linux
// kit draws on the real terminal and reads the real keyboard; the headless kit runs
// the same program code on a virtual clock with scripted keys, for tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/host/host.hh"
#include "kit/input/keyboard.hh"
#include "kit/screen/screen.hh"
#include "kit/sound/sound.hh"

namespace kit {

class SerialKit;
class PrinterKit;
class VirtualHost;

class Kit {
 public:
  Kit();
  virtual ~Kit();
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  Host& host() { return *host_; }
  TextScreen& screen() { return screen_; }
  Keyboard& keyboard() { return *keyboard_; }
  Sound& sound() { return *sound_; }
  SerialKit& serial();
  PrinterKit& printers();

  // A text for the user's own screen, printed once the terminal is given back, so that a fatal
  // error stays readable.
  void SetFarewell(std::string text) { farewell_ = std::move(text); }
  const std::string& Farewell() const { return farewell_; }
  // Sleeps ms on the host clock.
  void Delay(int ms) { host_->Sleep(ms); }

 protected:
  std::unique_ptr<Host> host_;
  TextScreen screen_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Sound> sound_;
  std::unique_ptr<SerialKit> serial_;
  std::unique_ptr<PrinterKit> printers_;
  std::string farewell_;
};

// Headless kit: virtual clock starting at the given local time, scripted keys, recorded tones.
class HeadlessKit : public Kit {
 public:
  explicit HeadlessKit(ClockTime start = ClockTime{1990, 7, 3, 10, 0, 0, 0});
  VirtualHost& vhost();
  RecordedSound& tones();
  // Keys typed after the given delay (virtual ms from now); text is typed one character at a time.
  void Type(const std::string& text, int64_t afterMs = 0);
  void Keys(const std::vector<KeyEvent>& keys, int64_t afterMs = 0);
  // One screen row (1..25) as text, CP437 bytes as they are.
  std::string Row(int row) const;
  std::string Text(int col, int row, int len) const;
};

// The real terminal. Returns null with a message in *error when there is no usable terminal.
std::unique_ptr<Kit> MakeLinuxKit(std::string* error);

}  // namespace kit
