// The kit on the user's terminal: LinuxHost, CursesDisplay, the key decoder, the
// terminal bell for tones, and keyboard repeat on a Linux virtual console. The
// terminal is given back by the destructor, which every way out reaches (a
// termination signal or a fatal error unwinds to the program's top), and, should the
// program die of a signal or call exit(), by the emergency restore.
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>

#include "kit/display/curses_display.hh"
#include "kit/kit.hh"
#include "kit/host/linux_host.hh"
#include "kit/printer/printer.hh"
#include "kit/serial/serial.hh"
#include "kit/host/term_signals.hh"

namespace kit {

namespace {

// A tone sequence rings the bell once: the first tone after silence.
class BellSound : public Sound {
 public:
  explicit BellSound(CursesDisplay& d) : display_(d) {}
  void Tone(int hz) override {
    if (ringing_) return;
    ringing_ = true;
    display_.Bell();
  }
  void NoTone() override { ringing_ = false; }

 private:
  CursesDisplay& display_;
  bool ringing_ = false;
};

// Keyboard repeat through the console driver; nothing on other terminals.
class ConsoleRepeat {
 public:
  explicit ConsoleRepeat(int fd) : fd_(fd) {
    char type = 0;
    kbd_repeat query{-1, -1};
    console_ = ioctl(fd_, KDGKBTYPE, &type) == 0 && ioctl(fd_, KDKBDREP, &query) == 0;
    if (console_) original_ = query;
  }
  void Set(int charsPerSecond, int delayMs) {
    if (!console_ || charsPerSecond <= 0) return;
    kbd_repeat r{delayMs > 0 ? delayMs : 250, 1000 / charsPerSecond};
    if (ioctl(fd_, KDKBDREP, &r) == 0) changed_ = true;
  }
  void Restore() {
    if (!changed_) return;
    kbd_repeat r = original_;
    ioctl(fd_, KDKBDREP, &r);
    changed_ = false;
  }

 private:
  int fd_;
  bool console_ = false;
  bool changed_ = false;
  kbd_repeat original_{};
};

class LinuxKit : public Kit {
 public:
  ~LinuxKit() override {
    // Ports may still wait on the host while they close; the host draws on the display.
    serial_.reset();
    printers_.reset();
    Restore();
    sound_.reset();
    keyboard_.reset();
    host_.reset();
  }

  bool Start(std::string* error) {
    std::setlocale(LC_ALL, "");
    term::InstallFlagHandlers();
    display_ = CursesDisplay::Open(stdin, stdout, nullptr, error);
    if (!display_) return false;
    term::ArmEmergencyRestore(display_->OutputFd(), display_->OriginalModes(), display_->LeaveBytes());
    screen_.SetDisplayType(display_->Depth() == ColourDepth::kNone ? 1 : 2);
    screen_.onBell = [this] { display_->Bell(); };

    auto host = std::make_unique<LinuxHost>(STDIN_FILENO, screen_, *display_, display_->Utf8());
    LinuxHost* raw = host.get();
    host_ = std::move(host);
    keyboard_ = std::make_unique<Keyboard>(*host_);
    raw->SetKeyboard(keyboard_.get());
    repeat_ = std::make_unique<ConsoleRepeat>(STDIN_FILENO);
    keyboard_->onRepeat = [this](int cps, int delay) { repeat_->Set(cps, delay); };
    sound_ = std::make_unique<BellSound>(*display_);
    serial_ = MakeSerialKit(*host_);
    printers_ = MakePrinterKit();
    return true;
  }

 private:
  void Restore() {
    if (restored_) return;
    restored_ = true;
    if (repeat_) repeat_->Restore();
    if (display_) display_->Close();
    term::DisarmEmergencyRestore();
    if (!farewell_.empty()) std::fputs(farewell_.c_str(), stderr);
  }

  std::unique_ptr<CursesDisplay> display_;
  std::unique_ptr<ConsoleRepeat> repeat_;
  bool restored_ = false;
};

}  // namespace

std::unique_ptr<Kit> MakeLinuxKit(std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "needs a terminal (standard input and output)";
    return nullptr;
  }
  auto k = std::make_unique<LinuxKit>();
  if (!k->Start(error)) return nullptr;
  return k;
}

}  // namespace kit
