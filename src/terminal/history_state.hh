// What scrolled off the top of the terminal area: the last rows as cells (character and
// colours), oldest first, and the view that pages back through them. Model only.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/screen/screen.hh"

namespace quorel {

// A ring of whole rows. The cells are taken at the first row and never grow past the capacity.
class ScrollHistory {
 public:
  static constexpr int kCapacity = 2000;
  static constexpr int kCols = 80;

  // kCols cells; the oldest row goes when the ring is full.
  void Push(const kit::Cell* row);
  int Size() const { return size_; }
  // 0 is the oldest row held.
  const kit::Cell* Row(int i) const;

 private:
  std::vector<kit::Cell> cells_;
  int first_ = 0;
  int size_ = 0;
};

// Where the view stands, and the live area kept aside while it is shown.
struct HistoryView {
  int back = 0;  // rows the view's top stands above the live top; 0: the live screen shows
  std::vector<uint8_t> liveArea;  // rows 1..24 as the kit saves a rectangle
  int liveCol = 1, liveRow = 1;   // the cursor on the screen
  uint8_t liveAttr = 0x07;
  bool liveCursorVisible = true;
};

}  // namespace quorel
