// The topic menu: two columns of titles, 1..9 on the left and 10..17 on the right.
#pragma once

#include <cstdint>

#include "guide/guide_state.hh"

namespace guide {

// The selection after a move key: Up and Down wrap round 1..17; Left and Right both
// cross to the same row of the other column, where topic 9 has no neighbour.
int MenuMove(int selection, uint8_t key);
// Runs the menu until the user confirms leaving.
void TopicMenu(GuideState& g);

}  // namespace guide
