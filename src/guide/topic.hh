// Reading a topic into the TopicBuffer and the scrolling viewer of the text window
// (columns 5..78, rows 4..23: 20 rows).
#pragma once

#include "guide/guide_state.hh"

namespace guide {

constexpr int kPageRows = 20;

// Loads topic n (0..17) into slots 1, 2, ... and sets lineCount; a record that cannot be
// read stops the reading with a message and leaves lineCount as it was.
void ReadTopic(GuideState& g, int n);
// Shows 20 rows from the slot top (kept inside the topic).
void ShowPage(GuideState& g, int top);
// Views topic n until Esc; F1 shows the guide's help page in between.
void ViewTopic(GuideState& g, int n);

}  // namespace guide
