// Printing to LPT1 through the kit's printers: every line with a left margin of five
// blanks and its caret codes dropped, pages of 5 empty lines, 54 text lines and 5 empty
// lines, a form feed after each topic. The printer stays open until the guide run ends.
#pragma once

#include "guide/guide_state.hh"

namespace guide {

constexpr int kPageLines = 54;

// Prints the TopicBuffer: true when it ran to its end or the user declined to start.
bool PrintTopic(GuideState& g);
// Topics 1..17 one after another.
void PrintManual(GuideState& g);

}  // namespace guide
