#include "xfer/transfer_options.hh"

#include <array>
#include <vector>

#include "screen/clock.hh"
#include "screen/helpers.hh"
#include "screen/keys.hh"
#include "xfer/transfer_text.hh"

namespace quorel {

namespace {

constexpr int kLines = 3;
constexpr int kFirstRow = 10;
constexpr int kLabelCol = 3, kValueCol = 17, kLastCol = 37;
constexpr int kHelpCol = 42, kHelpRight = 79;

constexpr std::array<const char*, 3> kProtocolTexts = {"Xmodem w/ Checksum", "Xmodem w/ CRC-SDLC",
                                                       "Xmodem w/ CRC-16  "};

struct HelpLine {
  int line;
  const char* text;
};

const std::vector<HelpLine>& HelpFor(int n) {
  static const std::vector<HelpLine> kProtocol = {
      {1, "\"Protocol\" selects how Quorel insures"}, {2, "data is transfered correctly during"},
      {3, "file transfer."},
      {5, "Quorel supports three modes of error"},   {6, "free file transfer :"},
      {7, "1. Xmodem with Checksum"},                {8, "2. Xmodem with CRC-SDLC"},
      {9, "3. Xmodem with CRC-16"},
      {11, "Both computers doing a file transfer"},  {12, "MUST be set to the same protocol for"},
      {13, "the File Transfer to work."},
      {15, "Press the space bar to select."}};
  static const std::vector<HelpLine> kRetries = {
      {1, "\"Max. Retrys\" specifies the number of"}, {2, "times Quorel will try to re-transmit"},
      {3, "a \"packet\" of data when errors occur"},  {4, "during a file transfer.  If the data "},
      {5, "can not be sent error-free after this"},  {6, "many retries, Quorel will cancel the"},
      {7, "File Transfer."},
      {11, "   RANGE : 1 to 255"},
      {14, "Press \"+\" key to increment the value."}, {15, "Press \"-\" key to decrement the value."}};
  static const std::vector<HelpLine> kExit = {{1, " Press \"ENTER\", \"X\" or the \"Esc\"key to"},
                                              {2, " Exit to the Main Menu."}};
  return n == 1 ? kProtocol : n == 2 ? kRetries : kExit;
}

// Text over cells, keeping their colours.
void WriteKeepingColours(App& app, int row, int col, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    kit::Cell c = app.screen.Get(col + int(i), row);
    c.ch = uint8_t(text[i]);
    app.screen.Set(col + int(i), row, c);
  }
}

struct OptionsScreen {
  int selected = 0;
  std::vector<uint8_t> saved;
};

kit::Rect LineRect(int n) { return kit::Rect{kLabelCol, kFirstRow + n - 1, kLastCol, kFirstRow + n - 1}; }

void ShowValue(App& app, int n) {
  if (n == 1) {
    int i = app.setup.transferProtocol;
    WriteKeepingColours(app, kFirstRow, kValueCol, i >= 1 && i <= 3 ? kProtocolTexts[size_t(i - 1)] : "?");
  } else if (n == 2) {
    WriteKeepingColours(app, kFirstRow + 1, kValueCol, xfer_text::ThreeDigits(app.setup.maxRetries));
  }
}

void Select(App& app, OptionsScreen& s, int n) {
  if (s.selected != 0) {
    app.screen.RestoreRect(LineRect(s.selected), s.saved);
    ShowValue(app, s.selected);
  }
  s.selected = n;
  const int row = kFirstRow + n - 1;
  app.screen.SaveRect(LineRect(n), s.saved);
  const Colours& hi = app.scr.colours.highlightColours;
  const Colours& fc = app.scr.colours.fieldColours;
  ColourArea(app, row, kLabelCol, row, kValueCol - 1, hi.fg, hi.bg);
  ColourArea(app, row, kValueCol, row, kLastCol, fc.fg, fc.bg);
  BlankArea(app, 9, kHelpCol, 24, kHelpRight);
  for (const HelpLine& h : HelpFor(n)) WriteKeepingColours(app, 9 + h.line, kHelpCol, h.text);
}

// Space, "+" or "-" on the selected line.
void Change(App& app, int line, uint8_t k) {
  int16_t& v = line == 1 ? app.setup.transferProtocol : app.setup.maxRetries;
  const int top = line == 1 ? 3 : 255;
  if (k == ' ') v = int16_t(v >= top ? 1 : v + 1);
  if (k == '+') v = int16_t(v >= top ? top : v + 1);
  if (k == '-') v = int16_t(v <= 1 ? 1 : v - 1);
  ShowValue(app, line);
}

}  // namespace

void TransferOptionsMenu(App& app) {
  PushCursorState(app);
  PushScreen(app);
  CursorOff(app);
  bool changed = false;
  ShowScreenImage(app, 5);
  ShowValue(app, 1);
  ShowValue(app, 2);
  OptionsScreen s;
  Select(app, s, 1);
  NoteKeyTime(app);
  for (bool leave = false; !leave;) {
    IdleCheck(app);
    if (!app.keyboard.KeyPressed()) {
      IdleUntilNextSecond(app);
      continue;
    }
    const uint8_t k = ReadMenuKey(app);
    const int n = s.selected;
    switch (k) {
      case key::kUp: Select(app, s, n == 1 ? kLines : n - 1); break;
      case key::kDown: Select(app, s, n == kLines ? 1 : n + 1); break;
      case ' ':
      case '+':
      case '-':
        if (n == kLines) break;
        changed = true;
        Change(app, n, k);
        break;
      case key::kEnter: leave = n == kLines; break;
      case key::kEsc:
      case 'X':
        Select(app, s, kLines);
        leave = true;
        break;
      default: break;
    }
    NoteKeyTime(app);
  }
  if (changed && app.saveSetup) {
    app.saveSetup(app);
    app.setupDirty = false;
  }
  PopScreen(app);
  PopCursorState(app);
}

}  // namespace quorel
