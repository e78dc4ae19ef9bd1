/*
 * Maps letters to PC scan codes and back, and turns characters into key events. The Keyboard is a
 * queue of such events that the hosts fill through Push. KeyPressed asks the host to Service its
 * input before it answers. ReadKey hands an extended key out as two reads, 0 and then the scan
 * code, and keeps the second byte in pendingScan_ between the two calls.
 */
#include "kit/input/keyboard.hh"

#include <cstring>

#include "kit/text/ascii.hh"

namespace kit {

namespace scan {
namespace {
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
}
uint8_t OfLetter(char letter) {
  letter = Upper(letter);
  // Upper first, so 'a' and 'A' give the same code; anything outside A..Z gets 0.
  if (letter < 'A' || letter > 'Z') return 0;
  return kLetterScan[letter - 'A'];
}
// A linear search of the 26 entries; 0 when no letter has that code.
char LetterOf(uint8_t scanCode) {
  for (int i = 0; i < 26; ++i)
    if (kLetterScan[i] == scanCode) return char('A' + i);
  return 0;
}
}  // namespace scan

KeyEvent AltLetter(char letter) { return KeyEvent{0, scan::OfLetter(letter), true}; }

KeyEvent Plain(uint8_t ch) {
  uint8_t sc = 0;
  if (IsLetter(ch)) sc = scan::OfLetter(char(ch));
  else if (ch >= 1 && ch <= 26 && ch != 8 && ch != 9 && ch != 13) sc = scan::OfLetter(char('A' + ch - 1));
  else if (ch == 13) sc = 28;
  else if (ch == 27) sc = 1;
  else if (ch == 8) sc = 14;
  else if (ch == 9) sc = 15;
  else if (ch == ' ') sc = 57;
  return KeyEvent{ch, sc, false};
}

bool Keyboard::KeyPressed() {
  // A half-read extended key counts as pending, so the caller reads its scan code before any new
  // input is gathered.
  if (pendingScan_ >= 0 || !queue_.empty()) return true;
  host_.Service();
  return !queue_.empty();
}

uint8_t Keyboard::ReadKey() {
  if (pendingScan_ >= 0) {
    uint8_t s = uint8_t(pendingScan_);
    pendingScan_ = -1;
    return s;
  }
  while (!KeyPressed()) host_.Idle();
  KeyEvent e = queue_.front();
  queue_.pop_front();
  alt_ = e.alt;
  // For an extended key this returns 0 now and the scan code on the next call; alt_ keeps this
  // event's flag for both reads.
  if (e.ch == 0) pendingScan_ = e.scan;
  return e.ch;
}

void Keyboard::Flush() {
  host_.Service();
  // Service runs first, so input that has already arrived is dropped as well.
  queue_.clear();
  pendingScan_ = -1;
}

void Keyboard::SetRepeat(int charsPerSecond, int delayMs) {
  repeatCps_ = charsPerSecond;
  repeatDelay_ = delayMs;
  if (onRepeat) onRepeat(charsPerSecond, delayMs);
}

}  // namespace kit
