/*
 * Keeps scrolled-off rows in a fixed ring, allocated at the first push; Row counts from the oldest
 * held.
 */
#include "terminal/history_state.hh"

#include <algorithm>

namespace quorel {

void ScrollHistory::Push(const kit::Cell* row) {
  if (cells_.empty()) cells_.resize(size_t(kCapacity) * kCols);
  int slot;
  if (size_ < kCapacity) {
    slot = (first_ + size_) % kCapacity;
    ++size_;
  } else {
    // Full ring: the oldest row's slot is reused and the start moves on.
    slot = first_;
    first_ = (first_ + 1) % kCapacity;
  }
  std::copy(row, row + kCols, cells_.begin() + std::ptrdiff_t(slot) * kCols);
}

const kit::Cell* ScrollHistory::Row(int i) const {
  return cells_.data() + std::ptrdiff_t((first_ + i) % kCapacity) * kCols;
}

}  // namespace quorel
