#include "kit/resident/screen_mirror.hh"

#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace kit::resident {

namespace {
constexpr int kParserNice = 10;
}  // namespace

ScreenMirror::ScreenMirror(int rows, int cols, size_t maxBacklog)
    : rows_(rows), cols_(cols), maxBacklog_(maxBacklog) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // After the reset, so that only what the program asks for counts as set.
  callbacks_.settermprop = &ScreenMirror::OnTermProp;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  wake_.reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  thread_ = std::thread([this] { Run(); });
}

ScreenMirror::~ScreenMirror() {
  stopping_ = true;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  work_.notify_one();
  thread_.join();
  vterm_free(vt_);
}

void ScreenMirror::Feed(const char* bytes, size_t n) {
  if (n == 0) return;
  inbox_.append(bytes, n);
  backlog_ += n;
  // Never wait for the parser: should it hold the lock (it runs at a low priority), the bytes
  // wait in the inbox for the next Feed or Inspect.
  // Far behind, the relay stops reading anyway: then everything has to reach the parser.
  std::unique_lock<std::mutex> lock(mu_, std::defer_lock);
  if (backlog_ > maxBacklog_) lock.lock();
  else if (!lock.try_lock()) return;
  HandOver();
  lock.unlock();
  work_.notify_one();
}

void ScreenMirror::HandOver() {
  if (inbox_.empty()) return;
  if (ops_.empty() || ops_.back().rows > 0) ops_.push_back(Op{});
  if (ops_.back().bytes.empty()) ops_.back().bytes.swap(inbox_);
  else ops_.back().bytes.append(inbox_);
  inbox_.clear();
}

void ScreenMirror::Resize(int rows, int cols) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    HandOver();
    ops_.push_back(Op{{}, rows, cols});
  }
  work_.notify_one();
}

size_t ScreenMirror::Backlog() { return backlog_.load(std::memory_order_relaxed); }

void ScreenMirror::DrainWake() {
  uint64_t count;
  ssize_t ignored = read(wake_.get(), &count, sizeof count);
  (void)ignored;
}

std::string ScreenMirror::Repaint() {
  std::string out;
  Inspect([&](VTermScreen* screen, int rows, int cols, const ScreenLook& look) {
    out = kit::resident::Repaint(screen, rows, cols, look);
  });
  return out;
}

ScreenLook ScreenMirror::Look() {
  ScreenLook out;
  Inspect([&](VTermScreen*, int, int, const ScreenLook& look) { out = look; });
  return out;
}

void ScreenMirror::TakeCursorAndPen() {
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &look_.cursor);
  look_.pen = PenOf(vterm_obtain_state(vt_));
  look_.modes = modes_.Modes();
}

void ScreenMirror::Run() {
  // The parsing gives way to the relay, the program and the terminal: it has to be done only
  // by the time of the next pop-up.
  setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), kParserNice);
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    work_.wait(lock, [this] { return stop_ || !ops_.empty(); });
    if (stop_) return;
    std::vector<Op> ops = std::move(ops_);
    ops_.clear();
    busy_ = true;
    lock.unlock();
    size_t done = 0;
    for (Op& op : ops) {
      Apply(op);
      done += op.bytes.size();
    }
    lock.lock();
    busy_ = false;
    bool wasFull = backlog_ > maxBacklog_;
    backlog_ -= done;  // after the batch, so that a pop-up's Inspect can rely on it
    if (wasFull) {
      uint64_t one = 1;
      ssize_t ignored = write(wake_.get(), &one, sizeof one);
      (void)ignored;
    }
    idle_.notify_all();
  }
}

void ScreenMirror::Apply(Op& op) {
  if (op.rows > 0) {
    rows_ = op.rows;
    cols_ = op.cols;
    vterm_set_size(vt_, op.rows, op.cols);
    modes_.Resize();
    return;
  }
  // In pieces, so that the end of the program need not wait for a long backlog.
  constexpr size_t kPiece = 65536;
  for (size_t at = 0; at < op.bytes.size() && !stopping_.load(std::memory_order_relaxed); at += kPiece) {
    size_t n = std::min(kPiece, op.bytes.size() - at);
    vterm_input_write(vt_, op.bytes.data() + at, n);
    modes_.Feed(op.bytes.data() + at, n);
  }
}

int ScreenMirror::OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<ScreenMirror*>(user);
  ScreenLook& look = self->look_;
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: look.cursorLook.visible = value->boolean; break;
    case VTERM_PROP_CURSORBLINK:
      look.cursorLook.blink = value->boolean;
      look.cursorLook.shapeSet = true;
      break;
    case VTERM_PROP_CURSORSHAPE:
      look.cursorLook.shape = value->number;
      look.cursorLook.shapeSet = true;
      break;
    case VTERM_PROP_ALTSCREEN:
      if (value->boolean && !look.altScreen) vterm_state_get_cursorpos(vterm_obtain_state(self->vt_), &look.mainCursor);
      look.altScreen = value->boolean;
      break;
    default: break;
  }
  return 1;
}

}  // namespace kit::resident
