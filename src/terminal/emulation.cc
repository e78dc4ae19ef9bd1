// The escape parser is data: for each emulation and state, a table gives every byte
// an action and the next state; a completed sequence is looked up by its final
// character in a table of handlers. Quirks kept on purpose: digits collected before
// an ESC inside a sequence stay in the buffer, and ESC [ <digits> n (other than 6)
// shows the sequence as text.
#include "terminal/emulation.hh"

#include <algorithm>
#include <array>

#include "kit/text/ascii.hh"
#include "screen/helpers.hh"
#include "terminal/screen_writer.hh"

namespace quorel {

namespace {

constexpr uint8_t kEsc = 27;

enum class Act : uint8_t {
  kShow,         // ScreenEcho the byte
  kBeginEscape,  // ESC in the ground state: a fresh buffer
  kNothing,      // ESC after ESC
  kSaveRestore,  // VT100 ESC 7, ESC 8
  kIndex,        // VT100 ESC D: a line feed
  kNextLine,     // VT100 ESC E: CR LF
  kSequence,     // ESC [
  kResume,       // ESC inside a sequence: back to after-ESC, buffer kept
  kCollect,      // a parameter byte
  kFinal,        // a letter: collected, then executed
};

struct Step {
  Act act;
  int16_t next;
};

struct StateTables {
  std::array<Step, 256> state[3];
};

using kit::IsDigit;
using kit::IsLetter;

constexpr StateTables BuildStateTables(bool vt100) {
  StateTables t{};
  for (int c = 0; c < 256; ++c) {
    t.state[kEscGround][c] = c == kEsc ? Step{Act::kBeginEscape, kEscAfterEsc} : Step{Act::kShow, kEscGround};
    // After ESC an unknown byte ends the escape and is shown; the ESC itself is dropped.
    Step after{Act::kShow, kEscGround};
    if (c == kEsc) after = Step{Act::kNothing, kEscAfterEsc};
    if (c == '[') after = Step{Act::kSequence, kEscInSequence};
    if (vt100 && (c == '7' || c == '8')) after = Step{Act::kSaveRestore, kEscGround};
    if (vt100 && c == 'D') after = Step{Act::kIndex, kEscGround};
    if (vt100 && c == 'E') after = Step{Act::kNextLine, kEscGround};
    t.state[kEscAfterEsc][c] = after;
    Step in{Act::kCollect, kEscInSequence};
    if (c == kEsc) in = Step{Act::kResume, kEscAfterEsc};
    if (IsLetter(c)) in = Step{Act::kFinal, kEscGround};
    t.state[kEscInSequence][c] = in;
  }
  return t;
}

constexpr StateTables kAnsiStates = BuildStateTables(false);
constexpr StateTables kVT100States = BuildStateTables(true);

// ---- numbers

constexpr int kMaxNumber = 32767;

// Accumulates one decimal digit; an overflowed number stays marked by -1 and reads as 0.
int AddDigit(int v, char d) {
  if (v < 0) return v;
  v = v * 10 + (d - '0');
  return v > kMaxNumber ? -1 : v;
}
int Value(int v) { return v < 0 ? 0 : v; }

// Digits from position i up to the first non-digit; i is left on that non-digit.
int DigitRun(std::string_view s, size_t& i) {
  int v = 0;
  while (i < s.size() && IsDigit(s[i])) v = AddDigit(v, s[i++]);
  return Value(v);
}

int AtLeastOne(int n) { return n < 1 ? 1 : n; }

// ---- handlers, one per final character

using Handler = void (*)(App&, std::string_view, std::string&);

void CursorUp(App& app, std::string_view s, std::string&) { MoveCursorUp(app, AtLeastOne(SequenceNumber(s))); }
void CursorDown(App& app, std::string_view s, std::string&) { MoveCursorDown(app, AtLeastOne(SequenceNumber(s))); }
void CursorRight(App& app, std::string_view s, std::string&) { MoveCursorRight(app, AtLeastOne(SequenceNumber(s))); }
void CursorLeft(App& app, std::string_view s, std::string&) { MoveCursorLeft(app, AtLeastOne(SequenceNumber(s))); }

void OneNewLine(App& app, std::string_view, std::string&) { NewLine(app); }

void NewLines(App& app, std::string_view s, std::string&) {
  // Past 48 new lines the area is blank whatever the count: stop there.
  int n = std::min(AtLeastOne(SequenceNumber(s)), 2 * kAreaRows);
  for (int i = 0; i < n; ++i) NewLine(app);
}

void PreviousRows(App& app, std::string_view s, std::string&) { MoveCursorUp(app, AtLeastOne(SequenceNumber(s))); }

void Position(App& app, std::string_view s, std::string&) {
  size_t i = 0;
  int row = DigitRun(s, i);
  ++i;  // the separator, whatever it is
  int col = DigitRun(s, i);
  MoveCursorTo(app, row, col);
}

void EraseDisplay(App& app, std::string_view s, std::string&) {
  switch (SequenceNumber(s)) {
    case 0: EraseToEndOfArea(app, kAreaRows); break;
    case 1: EraseAboveToCursor(app); break;
    case 2: {
      int row = CursorRowInArea(app), col = CursorColInArea(app);
      ClearArea(app);
      MoveCursorTo(app, row, col);
      break;
    }
    default: break;
  }
}

void EraseRowKeepingColours(App& app, int n) {
  switch (n) {
    case 0: EraseToEndOfLine(app); break;
    case 1: EraseLineToCursor(app); break;
    case 2: EraseLine(app); break;
    default: break;
  }
}

void EraseRowVT100(App& app, std::string_view s, std::string&) { EraseRowKeepingColours(app, SequenceNumber(s)); }

void EraseRowAnsi(App& app, std::string_view s, std::string&) {
  int n = SequenceNumber(s);
  if (n == 0) ClearToEndOfRow(app);
  else EraseRowKeepingColours(app, n);
}

void ClearAndHome(App& app, std::string_view, std::string&) { ClearArea(app); }

void ApplyAttribute(App& app, int v, bool ansi) {
  static constexpr int kAnsiFg[8] = {0, 4, 2, 14, 1, 5, 3, 15};
  static constexpr int kAnsiBg[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  switch (v) {
    case 0: SetTextColours(app, 14, 0); return;
    case 1: SetTextColours(app, 15, 0); return;
    case 2: SetTextColours(app, 14, 0); return;
    case 4: SetTextColours(app, 1, 0); return;
    case 5: SetForeground(app, 15); return;
    case 7: SetTextColours(app, 0, 7); return;
    case 8: SetTextColours(app, 0, 0); return;
    default: break;
  }
  if (!ansi) return;
  if (v >= 30 && v <= 37) SetForeground(app, kAnsiFg[v - 30]);
  if (v >= 40 && v <= 47) SetBackground(app, kAnsiBg[v - 40]);
}

void Attributes(App& app, std::string_view s, bool ansi) {
  int v = 0;
  for (char c : s) {
    if (IsDigit(c)) {
      v = AddDigit(v, c);
      continue;
    }
    ApplyAttribute(app, Value(v), ansi);
    v = 0;
  }
}

void AttributesAnsi(App& app, std::string_view s, std::string&) { Attributes(app, s, true); }
void AttributesVT100(App& app, std::string_view s, std::string&) { Attributes(app, s, false); }

void DeviceStatus(App& app, std::string_view s, std::string& reply) {
  if (s.size() <= 1) return;
  if (s[0] != '6') {
    ScreenEchoText(app, s);
    return;
  }
  reply += "\x1b[" + std::to_string(CursorRowInArea(app)) + ";" + std::to_string(CursorColInArea(app)) + "R";
}

void SavePosition(App& app) {
  app.emulation.savedCursorPos = CursorPos{CursorColInArea(app), CursorRowInArea(app)};
}

void RestorePosition(App& app) { MoveCursorTo(app, app.emulation.savedCursorPos.row, app.emulation.savedCursorPos.col); }

void SaveCursorAnsi(App& app, std::string_view, std::string&) { SavePosition(app); }
void RestoreCursorAnsi(App& app, std::string_view, std::string&) { RestorePosition(app); }

void SaveCursorVT100(App& app, std::string_view, std::string&) {
  SavePosition(app);
  uint8_t a = app.screen.Get(app.screen.CursorCol(), app.screen.CursorRow()).attr;
  app.emulation.savedCellColours = CellColours{uint8_t(kit::AttrFg(a)), uint8_t(kit::AttrBg(a))};
}

void RestoreCursorVT100(App& app, std::string_view, std::string&) {
  RestorePosition(app);
  SetTextColours(app, app.emulation.savedCellColours.fg, app.emulation.savedCellColours.bg);
}

enum : uint8_t { kAnsiOnly = 1, kVT100Only = 2, kBoth = 3 };

struct FinalEntry {
  char final;
  uint8_t emulations;
  Handler handler;
};

constexpr FinalEntry kFinals[] = {
    {'7', kVT100Only, SaveCursorVT100},  {'8', kVT100Only, RestoreCursorVT100},
    {'A', kBoth, CursorUp},              {'B', kBoth, CursorDown},
    {'C', kBoth, CursorRight},           {'D', kBoth, CursorLeft},
    {'E', kVT100Only, OneNewLine},       {'E', kAnsiOnly, NewLines},
    {'F', kAnsiOnly, PreviousRows},      {'H', kBoth, Position},
    {'J', kBoth, EraseDisplay},          {'K', kVT100Only, EraseRowVT100},
    {'K', kAnsiOnly, EraseRowAnsi},      {'U', kAnsiOnly, ClearAndHome},
    {'f', kBoth, Position},              {'m', kAnsiOnly, AttributesAnsi},
    {'m', kVT100Only, AttributesVT100},  {'n', kBoth, DeviceStatus},
    {'s', kAnsiOnly, SaveCursorAnsi},    {'u', kAnsiOnly, RestoreCursorAnsi},
};

struct FinalTables {
  std::array<Handler, 128> ansi{};
  std::array<Handler, 128> vt100{};
};

constexpr FinalTables BuildFinalTables() {
  FinalTables t{};
  for (const FinalEntry& e : kFinals) {
    if (e.emulations & kAnsiOnly) t.ansi[size_t(e.final)] = e.handler;
    if (e.emulations & kVT100Only) t.vt100[size_t(e.final)] = e.handler;
  }
  return t;
}

constexpr FinalTables kFinalTables = BuildFinalTables();

void Execute(App& app, const std::array<Handler, 128>& table, std::string_view seq, std::string& reply) {
  if (seq.empty()) return;
  unsigned char final = static_cast<unsigned char>(seq.back());
  if (final >= 128 || !table[final]) return;  // unknown sequences are swallowed
  table[final](app, seq, reply);
}

void Feed(App& app, const StateTables& tables, bool vt100, uint8_t c, std::string& reply) {
  EmulationState& e = app.emulation;
  int16_t state = (e.escState >= kEscGround && e.escState <= kEscInSequence) ? e.escState : int16_t(kEscGround);
  const Step step = tables.state[state][c];
  e.escState = step.next;
  switch (step.act) {
    case Act::kShow: ScreenEcho(app, c); break;
    case Act::kBeginEscape: e.escBuffer.clear(); break;
    case Act::kNothing:
    case Act::kResume:
    case Act::kSequence: break;
    case Act::kSaveRestore: {
      std::string seq = e.escBuffer;
      if (seq.size() < kEscBufferMax) seq.push_back(char(c));
      ExecuteVT100(app, seq, reply);
      break;
    }
    case Act::kIndex: ScreenEcho(app, 10); break;
    case Act::kNextLine: NewLine(app); break;
    case Act::kCollect:
    case Act::kFinal:
      if (e.escBuffer.size() < kEscBufferMax) e.escBuffer.push_back(char(c));
      if (step.act == Act::kFinal) {
        // Handlers may show text but never feed the parser, so the buffer stays put.
        if (vt100) ExecuteVT100(app, e.escBuffer, reply);
        else ExecuteAnsi(app, e.escBuffer, reply);
      }
      break;
  }
}

}  // namespace

int SequenceNumber(std::string_view seq) {
  int v = 0;
  for (char c : seq)
    if (IsDigit(c)) v = AddDigit(v, c);
  return Value(v);
}

void ExecuteAnsi(App& app, std::string_view seq, std::string& reply) { Execute(app, kFinalTables.ansi, seq, reply); }
void ExecuteVT100(App& app, std::string_view seq, std::string& reply) { Execute(app, kFinalTables.vt100, seq, reply); }

void EmulateANSI(App& app, uint8_t c, std::string& reply) { Feed(app, kAnsiStates, false, c, reply); }
void EmulateVT100(App& app, uint8_t c, std::string& reply) { Feed(app, kVT100States, true, c, reply); }

void Emulate(App& app, int emulationIndex, uint8_t c, std::string& reply) {
  switch (emulationIndex) {
    case kEmulationANSI: EmulateANSI(app, c, reply); break;
    case kEmulationVT100: EmulateVT100(app, c, reply); break;
    default: ScreenEcho(app, c);
  }
}

}  // namespace quorel
