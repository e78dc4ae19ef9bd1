// Key reading: the program's one-byte key codes, the field editor, the hidden
// password entry and the Y/N question.
#pragma once

#include <cstdint>
#include <string>

#include "app/app.hh"

namespace quorel {

namespace key {
constexpr uint8_t kEnter = 13, kEsc = 27, kBackspace = 8;
constexpr uint8_t kAltA = 128, kAltZ = 153;
constexpr uint8_t kF1 = 186, kF2 = 187, kF3 = 188, kF4 = 189, kF5 = 190, kF6 = 191, kF7 = 192, kF8 = 193,
                  kF9 = 194, kF10 = 195;
constexpr uint8_t kHome = 198, kDown = 199, kPgUp = 200, kEnd = 206, kUp = 207, kPgDn = 208, kLeft = 234,
                  kRight = 236;
constexpr uint8_t Alt(char letter) { return uint8_t(128 + (letter - 'A')); }
}  // namespace key

// Code for an extended key's scan code (0 when it has none); Alt-letters not included.
uint8_t ExtendedKeyCode(uint8_t scanCode);

// Reads one key; an extended key (its scan code read too) gives 0.
uint8_t ReadWholeKey(App& app);
uint8_t ReadMenuKey(App& app);
uint8_t ReadFieldKey(App& app);
struct TerminalKey {
  uint8_t ch;
  uint16_t code;
};
TerminalKey ReadTerminalKey(App& app);
bool AskYes(App& app);

std::string EditText(App& app, int row, int col, int maxLen, const std::string& initial);
std::string EditNumber(App& app, int row, int col, int maxLen, const std::string& initial);
std::string PasswordEntry(App& app, int row, int col, int width);

}  // namespace quorel
