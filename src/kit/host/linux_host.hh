// The host on a real terminal: the PC tick counter from the local time of day, and
// the one place where the program blocks.
//
// Idle() brings the display up to date, then sleeps in poll() on the terminal and
// the registered descriptors until the next tick (or the key decoder's escape
// deadline), and feeds whatever the terminal sent to the key decoder. Service() is
// the cheap check behind KeyPressed(): at most every few milliseconds (by the
// monotonic clock, which costs no system call) a zero-timeout poll, and a redraw
// when the screen changed and the last one is 20 ms old, so a fast stream of
// output is not drawn character by character.
//
// A termination signal or a terminal that went away is a request to end the program
// (see Host); a window size change redraws.
#pragma once

#include <cstdint>

#include "kit/host/host.hh"
#include "kit/input/key_decoder.hh"
#include "kit/input/keyboard.hh"

namespace kit {

class CursesDisplay;
class TextScreen;

class LinuxHost : public Host {
 public:
  LinuxHost(int inputFd, TextScreen& screen, CursesDisplay& display, bool utf8Input);

  uint32_t Ticks() override;
  ClockTime Now() override;
  void Idle() override;
  void IdleFor(int maxMs) override;
  void Sleep(int ms) override;
  void Service() override;

  void SetKeyboard(Keyboard* k) { keyboard_ = k; }

  static constexpr int kServiceEveryMs = 4;
  static constexpr int kPresentEveryMs = 20;

 private:
  static int64_t MonotonicMs();
  void Present();
  void CheckSignals();
  // One poll for up to timeoutMs on the terminal and the registered descriptors.
  void Wait(int timeoutMs);
  void ReadInput();
  void NoteInputGone();
  int DecoderTimeout(int64_t now, int timeoutMs) const;

  int inFd_;
  bool inputGone_ = false;
  int signalsLogged_ = 0;
  TextScreen& screen_;
  CursesDisplay& display_;
  Keyboard* keyboard_ = nullptr;
  KeyDecoder decoder_;
  int64_t lastServiceMs_ = 0;
  int64_t lastPresentMs_ = 0;
};

}  // namespace kit
