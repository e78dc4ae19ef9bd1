// What the guide draws outside the topic text: the frame, the title bar, the menu
// screen and the key bars, the message line, and the guide's key reading.
#pragma once

#include <initializer_list>
#include <string_view>

#include "guide/guide_state.hh"

namespace guide {

// Key codes as the guide acts on them: an extended key's scan code, or a character.
namespace key {
constexpr uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kPgUp = 73, kPgDn = 81, kHome = 71, kEnd = 79,
                  kF1 = 59, kF5 = 63, kEnter = 13, kEsc = 27;
}

void DrawFrame(kit::TextScreen& s);
void DrawTitleBar(kit::TextScreen& s);
// Fills columns left..78 of rows 4..23 with blanks in attr.
void ClearBody(kit::TextScreen& s, int left, uint8_t attr);
void DrawMenuScreen(GuideState& g);
void DrawMenuKeyBar(kit::TextScreen& s);
void DrawViewerKeyBar(kit::TextScreen& s);
void DrawMenuTitle(kit::TextScreen& s, int topic, bool highlighted);
// The text window of the viewer: columns 5..78, rows 4..23.
void SelectTextWindow(kit::TextScreen& s);

// Row 25: the text centred, black on light grey.
void ShowMessage(kit::TextScreen& s, std::string_view text);
// ShowMessage, then 3 seconds.
void ShowMessageAWhile(GuideState& g, std::string_view text);
// Y, N or Esc; true only for Y. Nothing echoed.
bool AskYesNo(kit::Keyboard& kb);
// Asks on the message line, then AskYesNo.
bool Ask(GuideState& g, std::string_view question);
// The next key code from the set; Esc with a key waiting gives that key instead.
uint8_t ReadGuideKey(kit::Keyboard& kb, std::initializer_list<uint8_t> accepted);

}  // namespace guide
