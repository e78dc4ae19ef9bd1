/*
 * Draws the guide's fixed screen parts with absolute writes: a frame and title band in rows 1..3
 * and 24, a body in rows 4..23, and a key or message line in row 25. Menu titles sit at fixed
 * places from kTitles, and the two key bars share their first keys. Messages and questions reuse
 * row 25, so callers draw their key bar again afterwards.
 */
#include "guide/screens.hh"

#include <algorithm>
#include <string>

#include "kit/text/ascii.hh"

namespace guide {

namespace {

using kit::Attr;

constexpr uint8_t kFrame = Attr(4, 0);
constexpr uint8_t kBarLabel = Attr(4, 7);
constexpr uint8_t kBarText = Attr(0, 7);
constexpr uint8_t kMenuTitle = Attr(15, 1);
constexpr uint8_t kMenuBar = Attr(0, 7);

struct MenuTitle {
  const char* text;
  int col, row;
};

// Indexed by topic number; entry 0 is empty because topic 0 is not a menu entry. Topics 1..9 stand
// in column 11 and the rest in column 47, both on every second row from 6, which MenuMove's jump
// of 9 relies on.
constexpr MenuTitle kTitles[kTopics + 1] = {
    {"", 0, 0},
    {"Quorel Introduction", 11, 6},
    {"Hardware for Quorel ", 11, 8},
    {"Installing Quorel", 11, 10},
    {"Communication/File Transfer", 11, 12},
    {"Main Menu Options", 11, 14},
    {"Phonebook Option", 11, 16},
    {"Messages From Dialing or Calling", 11, 18},
    {"Serial Port Setup Option", 11, 20},
    {"Modem Setup Option", 11, 22},
    {"File Setup Option", 47, 6},
    {"Terminal Mode Option", 47, 8},
    {"Disconnect Option", 47, 10},
    {"Global Setup Option", 47, 12},
    {"Utility Option", 47, 14},
    {"Password Option", 47, 16},
    {"Help Option", 47, 18},
    {"Quit Option", 47, 20},
};

// Writes on row 25 and moves col past the text, so consecutive calls lay a bar out from left to
// right.
void Put(kit::TextScreen& s, int& col, std::string_view text, uint8_t attr) {
  s.WriteScreen(col, 25, text, attr, kit::WriteMode::kBoth);
  col += int(text.size());
}

// The keys both bars start with.
void PutHelpPrintExit(kit::TextScreen& s, int& col) {
  Put(s, col, " F1", kBarLabel);
  Put(s, col, " - Help    ", kBarText);
  Put(s, col, "F5", kBarLabel);
  Put(s, col, " - Print    ", kBarText);
  Put(s, col, "ESC", kBarLabel);
  Put(s, col, " - Exit    ", kBarText);
}

}  // namespace

void DrawFrame(kit::TextScreen& s) {
  auto put = [&](int col, int row, uint8_t ch) { s.Set(col, row, kit::Cell{ch, kFrame}); };
  for (int col = 2; col <= 78; ++col) {
    put(col, 1, 205);
    put(col, 3, 205);
    put(col, 24, 205);
  }
  for (int row = 2; row <= 23; ++row) {
    put(1, row, 186);
    put(79, row, 186);
  }
  put(1, 1, 201);
  put(79, 1, 187);
  put(1, 24, 200);
  put(79, 24, 188);
  // The joints on row 3 go after the vertical lines, which already drew columns 1 and 79 of that
  // row, and replace them.
  put(1, 3, 204);
  put(79, 3, 185);
}

void DrawTitleBar(kit::TextScreen& s) {
  s.ColourScreen(2, 2, 77, kBarText);
  s.WriteScreen(2, 2, std::string(77, ' '), kBarText, kit::WriteMode::kBoth);
  s.WriteScreen(19, 2, "<<<    QUOREL ELECTRONIC USERS GUIDE    >>>", kBarLabel, kit::WriteMode::kBoth);
}

void ClearBody(kit::TextScreen& s, int left, uint8_t attr) {
  // Count of columns from left to 78: left 2 gives 77 blanks, left 5 gives 74.
  std::string blanks(size_t(78 - left + 1), ' ');
  for (int row = 4; row <= 23; ++row) s.WriteScreen(left, row, blanks, attr, kit::WriteMode::kBoth);
}

void DrawMenuTitle(kit::TextScreen& s, int topic, bool highlighted) {
  if (topic < 1 || topic > kTopics) return;
  const MenuTitle& t = kTitles[topic];
  s.WriteScreen(t.col, t.row, t.text, highlighted ? Attr(0, 7) : kMenuTitle, kit::WriteMode::kBoth);
}

void DrawMenuScreen(GuideState& g) {
  g.wholeManual = false;
  DrawFrame(g.s);
  ClearBody(g.s, 2, Attr(15, 1));
  for (int topic = 1; topic <= kTopics; ++topic) {
    DrawMenuTitle(g.s, topic, false);
    // A dash two columns left of each title marks it.
    g.s.WriteScreen(kTitles[topic].col - 2, kTitles[topic].row, "-", Attr(14, 1), kit::WriteMode::kBoth);
  }
  DrawMenuKeyBar(g.s);
}

void DrawMenuKeyBar(kit::TextScreen& s) {
  // Row 25 is blanked across all 80 columns first, so no longer earlier message or bar shows past
  // the new one.
  s.WriteScreen(1, 25, std::string(80, ' '), kMenuBar, kit::WriteMode::kBoth);
  static constexpr char kArrows[] = {27, 45, 24, 25, 45, 26, 0};
  int col = 1;
  PutHelpPrintExit(s, col);
  Put(s, col, kArrows, kBarLabel);
  Put(s, col, " - Select   ", kBarText);
  Put(s, col, "ENTER", kBarLabel);
  Put(s, col, " - View Topic ", kBarText);
}

void DrawViewerKeyBar(kit::TextScreen& s) {
  s.WriteScreen(1, 25, std::string(80, ' '), Attr(0, 0), kit::WriteMode::kBoth);
  static constexpr char kUpDown[] = {24, 25, 0};
  int col = 5;
  PutHelpPrintExit(s, col);
  Put(s, col, kUpDown, kBarLabel);
  Put(s, col, " ", kBarText);
  Put(s, col, "PgUp PgDn", kBarLabel);
  Put(s, col, " - Scroll Text ", kBarText);
}

void SelectTextWindow(kit::TextScreen& s) { s.SetTextWindow(kit::Rect{5, 4, 78, 23}); }

void ShowMessage(kit::TextScreen& s, std::string_view text) {
  text = text.substr(0, 80);
  s.WriteScreen(1, 25, std::string(80, ' '), kBarText, kit::WriteMode::kBoth);
  // Centred by halving the spare width: 27 characters start at column 26. Texts of 79 or 80
  // characters would start at 0, so column 1 is the floor.
  int col = std::max(1, (80 - int(text.size())) / 2);
  s.WriteScreen(col, 25, text, kBarText, kit::WriteMode::kBoth);
  s.SetTextAttr(uint8_t(s.TextAttr() & 0x8F));  // background back to black
}

void ShowMessageAWhile(GuideState& g, std::string_view text) {
  ShowMessage(g.s, text);
  g.k.Delay(3000);
}

bool AskYesNo(kit::Keyboard& kb) {
  for (;;) {
    // Upper-cased so that y and n count too; any other key is read and ignored.
    uint8_t c = kit::Upper(kb.ReadKey());
    if (c == 'Y') return true;
    if (c == 'N' || c == 27) return false;
  }
}

bool Ask(GuideState& g, std::string_view question) {
  ShowMessage(g.s, question);
  return AskYesNo(g.k.keyboard());
}

uint8_t ReadGuideKey(kit::Keyboard& kb, std::initializer_list<uint8_t> accepted) {
  for (;;) {
    uint8_t c = kb.ReadKey();
    // An Esc with a key already waiting is dropped and that key is read instead. An extended key's
    // leading 0 is in no list, so it is skipped and its scan code is matched on the next turn.
    if (c == key::kEsc && kb.KeyPressed()) c = kb.ReadKey();
    if (std::find(accepted.begin(), accepted.end(), c) != accepted.end()) return c;
  }
}

}  // namespace guide
