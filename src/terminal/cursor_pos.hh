// A cursor place in the terminal area, 1-based.
#pragma once

namespace quorel {

struct CursorPos {
  int col = 1, row = 1;
};

}  // namespace quorel
