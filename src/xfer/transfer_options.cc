/*
 * Runs the transfer-options screen: screen image 5 with the protocol and retry values, driven by
 * the item menu, whose callbacks place each bar, redraw values, show help and handle keys. Value
 * keys change app.setup directly and set a flag. After the menu returns, a flagged set-up is saved
 * when a save function exists. Screen and cursor state are pushed first and popped in reverse
 * order.
 */
#include "xfer/transfer_options.hh"

#include <array>
#include <vector>

#include "screen/helpers.hh"
#include "screen/item_menu.hh"
#include "screen/keys.hh"
#include "xfer/transfer_text.hh"

namespace quorel {

namespace {

// Two value lines (protocol, retries) and the exit line, which has no value.
constexpr int kLines = 3;
constexpr int kFirstRow = 10;
constexpr int kLabelCol = 3, kValueCol = 17, kLastCol = 37;
constexpr int kHelpCol = 42;

// Indexed by transferProtocol - 1. Each text is 18 characters, the last padded with spaces, so a
// shorter name never leaves letters of the previous one behind.
constexpr std::array<const char*, 3> kProtocolTexts = {"Xmodem w/ Checksum", "Xmodem w/ CRC-SDLC",
                                                       "Xmodem w/ CRC-16  "};

// Help lines from row 10 on; empty ones stay blank.
const std::vector<const char*>& HelpFor(int n) {
  static const std::vector<const char*> kProtocol = {
      "\"Protocol\" selects how Quorel insures", "data is transfered correctly during", "file transfer.", "",
      "Quorel supports three modes of error", "free file transfer :", "1. Xmodem with Checksum",
      "2. Xmodem with CRC-SDLC", "3. Xmodem with CRC-16", "", "Both computers doing a file transfer",
      "MUST be set to the same protocol for", "the File Transfer to work.", "", "Press the space bar to select."};
  static const std::vector<const char*> kRetries = {
      "\"Max. Retrys\" specifies the number of", "times Quorel will try to re-transmit",
      "a \"packet\" of data when errors occur", "during a file transfer.  If the data ",
      "can not be sent error-free after this", "many retries, Quorel will cancel the", "File Transfer.", "", "", "",
      "   RANGE : 1 to 255", "", "", "Press \"+\" key to increment the value.",
      "Press \"-\" key to decrement the value."};
  static const std::vector<const char*> kExit = {" Press \"ENTER\", \"X\" or the \"Esc\"key to",
                                                 " Exit to the Main Menu."};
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

void ShowValue(App& app, int n) {
  // A protocol outside 1..3 shows "?" instead of indexing past the table. The retries show
  // zero-padded, e.g. 7 as "007". Any other n writes nothing.
  if (n == 1) {
    int i = app.setup.transferProtocol;
    WriteKeepingColours(app, kFirstRow, kValueCol, i >= 1 && i <= 3 ? kProtocolTexts[size_t(i - 1)] : "?");
  } else if (n == 2) {
    WriteKeepingColours(app, kFirstRow + 1, kValueCol, xfer_text::ThreeDigits(app.setup.maxRetries));
  }
}

// Space, "+" or "-" on a value line.
void Change(App& app, int line, uint8_t k) {
  // A reference, so the key changes the set-up value itself; the range is 1..3 for the protocol
  // and 1..255 for the retries.
  int16_t& v = line == 1 ? app.setup.transferProtocol : app.setup.maxRetries;
  const int top = line == 1 ? 3 : 255;
  if (k == ' ') v = NextValue(v, 1, top, 1);
  if (k == '+') v = ValueUp(v, 1, top);
  if (k == '-') v = ValueDown(v, 1, top);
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
  ItemMenu m;
  m.items = kLines;
  m.barOf = [](int n) { return MenuBar{kFirstRow + n - 1, kLabelCol, kValueCol, kLastCol}; };
  m.labelColours = app.scr.colours.highlightColours;
  m.valueColours = app.scr.colours.fieldColours;
  m.drawValue = [](App& a, int n, bool selected) {
    if (!selected) ShowValue(a, n);
  };
  m.showHelp = [](App& a, int n) { ShowHelpBox(a, 9, kHelpCol, 10, kHelpCol, HelpFor(n), 0, 0); };
  // Captures `changed` and `m` by reference. Value keys on the exit line are ignored, and Enter
  // leaves only from the exit line. Esc or "X" first moves the selection to the exit line and then
  // leaves.
  m.onKey = [&](App& a, int n, uint8_t k) {
    switch (k) {
      case ' ':
      case '+':
      case '-':
        if (n == kLines) break;
        changed = true;
        Change(a, n, k);
        break;
      case key::kEnter: return n == kLines ? MenuAct::kLeave : MenuAct::kStay;
      case key::kEsc:
      case 'X': SelectItem(a, m, kLines); return MenuAct::kLeave;
      default: break;
    }
    return MenuAct::kStay;
  };
  RunItemMenu(app, m);
  // Any value key on a value line sets the flag, even one that leaves the value at its limit. With
  // no save function nothing is saved and setupDirty stays as it was.
  if (changed && app.saveSetup) {
    app.saveSetup(app);
    app.setupDirty = false;
  }
  PopScreen(app);
  PopCursorState(app);
}

}  // namespace quorel
