/*
 * Implements the two parsers: FeedAtLine assembles a command line byte by byte, and FeedAtParser,
 * driven by ParseAtCommands, turns the line's body into AtCommand records. The command being read
 * is kept in p.current, with its number accumulated in p.number. When a character cannot extend
 * that command, Finish stores it into commands and the same character starts the next one. Any
 * error sets failed, after which further input is ignored and the whole line is rejected.
 */
#include "modem/modem_parser.hh"

#include "kit/text/ascii.hh"

namespace modem {

namespace {

using kit::IsDigit;
using kit::IsLetter;
using kit::Upper;

// Numbers are clamped so that long digit strings cannot overflow; e.g. S7=99999999 reads as
// 1000000 and is then rejected by the range check.
constexpr long kNumberCap = 1000000;

void StartNumber(AtParser& p, AtParser::Step next) {
  p.number = 0;
  p.digits = false;
  p.step = next;
}

void AddDigit(AtParser& p, char c) {
  p.number = p.number * 10 + (c - '0');
  if (p.number > kNumberCap) p.number = kNumberCap;
  p.digits = true;
}

void Emit(AtParser& p) {
  p.commands.push_back(p.current);
  p.current = AtCommand{};
  p.step = AtParser::kCommand;
}

// Closes the command being read; the character that ended it is handled by the caller.
void Finish(AtParser& p) {
  switch (p.step) {
    case AtParser::kNumber:
      // A letter without digits leaves number at -1, e.g. E alone.
      p.current.number = p.digits ? int(p.number) : -1;
      Emit(p);
      break;
    case AtParser::kRegister:
      p.current.reg = p.digits ? int(p.number) : -1;
      Emit(p);
      break;
    case AtParser::kValue:
      // "S7=" without digits sets the register to 0.
      p.current.value = int(p.number);
      p.current.set = true;
      Emit(p);
      break;
    case AtParser::kDial:
      Emit(p);
      break;
    case AtParser::kAmpersand:
      // A lone "&" at the end of the line is malformed.
      p.failed = true;
      p.step = AtParser::kCommand;
      break;
    case AtParser::kCommand:
      break;
  }
}

// "=" starts the value of an S-register, "?" asks for it.
void RegisterOperation(AtParser& p, char c) {
  if (c == '?') {
    p.current.query = true;
    Emit(p);
  } else {
    StartNumber(p, AtParser::kValue);
  }
}

void Command(AtParser& p, char c) {
  // "=" or "?" with no S before it acts on the register selected last.
  if (c == '=' || c == '?') {
    p.current = AtCommand{};
    p.current.name = 'S';
    RegisterOperation(p, c);
    return;
  }
  if (c == '&') {
    p.step = AtParser::kAmpersand;
    return;
  }
  if (!IsLetter(c)) {
    p.failed = true;
    return;
  }
  p.current = AtCommand{};
  p.current.name = Upper(c);
  // D takes everything after it, blanks included, as the dial string, so any letters after D
  // belong to the dial string rather than being run as commands.
  if (p.current.name == 'D') p.step = AtParser::kDial;
  else StartNumber(p, p.current.name == 'S' ? AtParser::kRegister : AtParser::kNumber);
}

}  // namespace

void FeedAtParser(AtParser& p, char c) {
  if (p.failed) return;
  if (p.step == AtParser::kDial) {
    p.current.dial.push_back(c);
    return;
  }
  // Blanks are dropped everywhere except in dial strings, so "E 1" equals E1.
  if (c == ' ') return;
  switch (p.step) {
    case AtParser::kCommand:
      Command(p, c);
      return;
    case AtParser::kAmpersand:
      if (!IsLetter(c)) {
        p.failed = true;
        return;
      }
      p.current = AtCommand{};
      p.current.name = Upper(c);
      p.current.amp = true;
      StartNumber(p, AtParser::kNumber);
      return;
    case AtParser::kNumber:
    case AtParser::kValue:
      if (IsDigit(c)) {
        AddDigit(p, c);
        return;
      }
      break;
    case AtParser::kRegister:
      if (IsDigit(c)) {
        AddDigit(p, c);
        return;
      }
      if (c == '=' || c == '?') {
        p.current.reg = p.digits ? int(p.number) : -1;
        RegisterOperation(p, c);
        return;
      }
      break;
    case AtParser::kDial:
      return;
  }
  // A character that ends a number, e.g. V in E1V0, closes E1 and is then read as a new command.
  Finish(p);
  if (!p.failed) Command(p, c);
}

void EndAtParser(AtParser& p) {
  if (!p.failed) Finish(p);
}

bool ParseAtCommands(std::string_view body, std::vector<AtCommand>* out) {
  AtParser p;
  for (char c : body) FeedAtParser(p, c);
  EndAtParser(p);
  if (p.failed) return false;
  *out = std::move(p.commands);
  return true;
}

// Looks for A and then T: "AA" keeps waiting for T, and "A/" asks for a repeat without a carriage
// return. Control characters other than CR and backspace are dropped from the body, and once
// kMaxAtBody characters are stored, further ones only set overflow.
AtLineEvent FeedAtLine(AtLineState& s, uint8_t c, uint8_t cr, uint8_t bs) {
  switch (s.step) {
    case AtLineState::kWaitA:
      if (c == 'A' || c == 'a') s.step = AtLineState::kWaitT;
      return AtLineEvent::kNone;
    case AtLineState::kWaitT:
      if (c == 'T' || c == 't') {
        s.step = AtLineState::kBody;
        s.body.clear();
        s.overflow = false;
      } else if (c == '/') {
        s.step = AtLineState::kWaitA;
        return AtLineEvent::kRepeat;
      } else if (c != 'A' && c != 'a') {
        s.step = AtLineState::kWaitA;
      }
      return AtLineEvent::kNone;
    case AtLineState::kBody:
      if (c == cr) {
        s.step = AtLineState::kWaitA;
        return AtLineEvent::kLine;
      }
      if (c == bs) {
        if (!s.body.empty()) s.body.pop_back();
        else s.step = AtLineState::kWaitT;  // rubbed out the T
        return AtLineEvent::kNone;
      }
      if (c < 0x20 || c == 0x7F) return AtLineEvent::kNone;
      if (s.body.size() < kMaxAtBody) s.body.push_back(char(c));
      else s.overflow = true;
      return AtLineEvent::kNone;
  }
  return AtLineEvent::kNone;
}

}  // namespace modem
