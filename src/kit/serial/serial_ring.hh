// A fixed-size byte ring: the receive and transmit buffers of a serial port. It hands out
// contiguous spans so that read() and write() can work on it directly.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kit {

class ByteRing {
 public:
  explicit ByteRing(size_t capacity = 0) : buf_(capacity) {}

  size_t Capacity() const { return buf_.size(); }
  size_t Size() const { return size_; }
  size_t Space() const { return buf_.size() - size_; }
  bool Empty() const { return size_ == 0; }
  bool Full() const { return size_ == buf_.size(); }
  void Clear() { head_ = size_ = 0; }

  bool Push(uint8_t b) {
    if (Full()) return false;
    buf_[(head_ + size_) % buf_.size()] = b;
    ++size_;
    return true;
  }
  bool Pop(uint8_t* b) {
    if (Empty()) return false;
    *b = buf_[head_];
    Drop(1);
    return true;
  }
  // Copies in as much as fits; returns how much.
  size_t Put(const uint8_t* p, size_t n) {
    size_t done = 0;
    while (done < n && !Full()) {
      auto [dst, room] = Back();
      size_t k = std::min(room, n - done);
      std::copy(p + done, p + done + k, dst);
      Commit(k);
      done += k;
    }
    return done;
  }
  // Takes up to n bytes out; returns how many.
  size_t Take(uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n && !Empty()) {
      auto [src, len] = Front();
      size_t k = std::min(len, n - done);
      std::copy(src, src + k, out + done);
      Drop(k);
      done += k;
    }
    return done;
  }

  // The oldest bytes that lie together, and dropping them once used.
  std::pair<const uint8_t*, size_t> Front() const {
    if (Empty()) return {nullptr, 0};
    return {&buf_[head_], std::min(size_, buf_.size() - head_)};
  }
  void Drop(size_t n) {
    n = std::min(n, size_);
    head_ = (head_ + n) % buf_.size();
    size_ -= n;
    if (size_ == 0) head_ = 0;
  }
  // Free room that lies together, and committing what was written there.
  std::pair<uint8_t*, size_t> Back() {
    if (Full()) return {nullptr, 0};
    size_t tail = (head_ + size_) % buf_.size();
    size_t len = tail >= head_ ? buf_.size() - tail : head_ - tail;
    return {&buf_[tail], len};
  }
  void Commit(size_t n) { size_ += std::min(n, Space()); }

 private:
  std::vector<uint8_t> buf_;
  size_t head_ = 0;
  size_t size_ = 0;
};

}  // namespace kit
