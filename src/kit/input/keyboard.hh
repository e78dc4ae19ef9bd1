// The PC keyboard as the program sees it: a type-ahead buffer of key events. An
// ordinary key reads as its character; an extended key reads as 0 followed by its
// scan code, with the Alt flag telling whether Alt was held. The Linux decoder and
// the headless script both feed Push().
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "kit/host/host.hh"

namespace kit {

struct KeyEvent {
  uint8_t ch = 0;     // 0 for an extended key
  uint8_t scan = 0;   // scan code (also given for ordinary keys where known)
  bool alt = false;
  bool operator==(const KeyEvent&) const = default;
};

// Scan codes used by the program.
namespace scan {
constexpr uint8_t kF1 = 59, kF10 = 68, kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                  kDown = 80, kPgDn = 81, kIns = 82, kDel = 83, kF11 = 133, kF12 = 134, kAltEquals = 131,
                  kAlt1 = 120;  // Alt-1 .. Alt-0 are 120 .. 129
// Scan code of a letter A..Z (the PC keyboard's row layout).
uint8_t OfLetter(char letter);
// Letter for a scan code, or 0.
char LetterOf(uint8_t scanCode);
}  // namespace scan

inline KeyEvent Extended(uint8_t scanCode, bool alt = false) { return KeyEvent{0, scanCode, alt}; }
KeyEvent AltLetter(char letter);
KeyEvent Plain(uint8_t ch);

class Keyboard {
 public:
  explicit Keyboard(Host& host) : host_(host) {}

  bool KeyPressed();            // gathers input first (cheaply)
  uint8_t ReadKey();            // waits; extended keys give 0, then the scan code
  bool AltHeld() const { return alt_; }
  void Flush();                 // drops pending keys
  void Push(const KeyEvent& e) { queue_.push_back(e); }
  size_t Pending() const { return queue_.size() + (pendingScan_ >= 0 ? 1 : 0); }
  // Keyboard repeat rate; only a Linux console can take it.
  void SetRepeat(int charsPerSecond, int delayMs);
  int RepeatRate() const { return repeatCps_; }
  int RepeatDelay() const { return repeatDelay_; }
  // Set by the Linux host where the console accepts repeat settings.
  std::function<void(int, int)> onRepeat;

 private:
  Host& host_;
  std::deque<KeyEvent> queue_;
  int pendingScan_ = -1;   // second byte of an extended key already half read
  bool alt_ = false;
  int repeatCps_ = 0, repeatDelay_ = 0;
};

}  // namespace kit
