// What the program under the wrapper has drawn, kept in a libvterm screen.
//
// libvterm takes a while over every byte (a scrolling screen moves all its cells), far
// longer than the relay takes to pass the byte on, so the parsing runs on a thread of
// its own: Feed() only queues the bytes and returns, and the relay never waits for it.
// Repaint() waits until everything queued has been parsed. Should the parser fall
// far behind (Backlog() above kMaxBacklog), the relay stops reading the child until
// WakeFd() turns readable. Replies libvterm would send to queries are dropped: the
// real terminal answers them.
#pragma once

#include <vterm.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/host/unique_fd.hh"
#include "kit/resident/repaint.hh"
#include "kit/resident/terminal_modes.hh"

namespace kit::resident {

class ScreenMirror {
 public:
  ScreenMirror(int rows, int cols, size_t maxBacklog = kMaxBacklog);
  ~ScreenMirror();
  ScreenMirror(const ScreenMirror&) = delete;
  ScreenMirror& operator=(const ScreenMirror&) = delete;

  void Feed(const char* bytes, size_t n);
  void Resize(int rows, int cols);
  size_t Backlog();
  int WakeFd() const { return wake_.get(); }
  void DrainWake();
  // The bytes that paint the terminal as the program left it, once all output is parsed.
  std::string Repaint();
  // The pen, cursor and screen in use, once all output is parsed.
  ScreenLook Look();
  // Waits for the parser and runs f on the screen (for tests and the pop-up's backdrop).
  template <typename F>
  void Inspect(F f) {
    std::unique_lock<std::mutex> lock(mu_);
    HandOver();
    work_.notify_one();
    idle_.wait(lock, [this] { return ops_.empty() && !busy_; });
    TakeCursorAndPen();
    f(screen_, rows_, cols_, static_cast<const ScreenLook&>(look_));
  }

  static constexpr size_t kMaxBacklog = size_t(32) << 20;
  size_t MaxBacklog() const { return maxBacklog_; }

 private:
  struct Op {
    std::string bytes;
    int rows = 0, cols = 0;  // a resize when rows > 0
  };
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user);
  void Run();
  void Apply(Op& op);
  void TakeCursorAndPen();
  void HandOver();  // inbox to the queue; with mu_ held

  VTermScreenCallbacks callbacks_{};  // must outlive the terminal
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_, cols_;
  size_t maxBacklog_;
  ScreenLook look_;
  ModeTracker modes_;

  std::mutex mu_;
  std::condition_variable work_, idle_;
  std::vector<Op> ops_;
  std::string inbox_;                 // the relay's side: bytes not handed over yet
  std::atomic<size_t> backlog_{0};    // bytes fed and not parsed yet
  bool busy_ = false;
  bool stop_ = false;
  std::atomic<bool> stopping_{false};  // read between pieces of a long batch
  UniqueFd wake_;
  std::thread thread_;
};

}  // namespace kit::resident
