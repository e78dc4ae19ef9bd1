// The virtual modem's command parsing, in two state machines: the line assembler picks a
// command line out of the terminal's bytes ("AT" ... carriage return, with backspace, or
// "A/" to repeat the last line), and the command parser splits the text after "AT" into
// commands: a letter with an optional number (E1, X4, H), an "&" command (&L1), an
// S-register set or query (S7=30, S0?, S7 then =30 or ?), and D with the rest of the line as
// the dial string. Blanks are ignored outside the dial string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace modem {

struct AtLineState {
  enum Step : uint8_t { kWaitA, kWaitT, kBody } step = kWaitA;
  std::string body;        // the text after "AT"
  bool overflow = false;   // more than kMaxBody characters were typed
};
constexpr size_t kMaxAtBody = 250;

enum class AtLineEvent { kNone, kLine, kRepeat };

// Feeds one byte; cr and bs are the modem's carriage return and backspace characters.
AtLineEvent FeedAtLine(AtLineState& s, uint8_t c, uint8_t cr, uint8_t bs);

struct AtCommand {
  char name = 0;          // upper-case letter
  bool amp = false;       // an "&" command
  int number = -1;        // the number after the letter; -1 when none was given
  // S: the register (-1 = the one selected last), and a value to set or a query; neither
  // just selects the register.
  int reg = -1;
  bool set = false;
  bool query = false;
  int value = 0;
  std::string dial;       // D: the dial string
  bool operator==(const AtCommand&) const = default;
};

struct AtParser {
  enum Step : uint8_t { kCommand, kAmpersand, kNumber, kRegister, kValue, kDial } step = kCommand;
  AtCommand current;
  long number = 0;
  bool digits = false;
  bool failed = false;
  std::vector<AtCommand> commands;
};

void FeedAtParser(AtParser& p, char c);
void EndAtParser(AtParser& p);

// The commands of one line; false when it is malformed.
bool ParseAtCommands(std::string_view body, std::vector<AtCommand>* out);

}  // namespace modem
