// A headless program in a scratch directory for the utility screens: keys typed one
// step after another (a virtual second apart, so a flushed keyboard never eats them)
// and screens caught at chosen virtual times.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/app.hh"
#include "app/setup.hh"
#include "screen/helpers.hh"
#include "support/headless_app.hh"

namespace util_test {

constexpr int64_t kStepMs = 1000;

class Screen {
 public:
  std::vector<uint8_t> cells;  // as SaveAll gives them
  std::string Text(int col, int row, int len) const {
    std::string s;
    for (int c = col; c < col + len; ++c) s.push_back(char(cells[size_t(((row - 1) * 80 + c - 1) * 2)]));
    return s;
  }
  std::string Row(int row) const { return Text(1, row, 80); }
  uint8_t Attr(int col, int row) const { return cells[size_t(((row - 1) * 80 + col - 1) * 2 + 1)]; }
  // Everything below the clock row.
  std::vector<uint8_t> Body() const { return cells.empty() ? cells : std::vector<uint8_t>(cells.begin() + 6 * 160, cells.end()); }
  bool Shows(const std::string& t) const {
    for (int r = 1; r <= 25; ++r)
      if (Row(r).find(t) != std::string::npos) return true;
    return false;
  }
};

class UtilTest : public ::testing::Test {
 protected:
  testing_support::HeadlessApp h;
  quorel::App& app = h.app;
  int64_t at = 500;

  void SetUp() override {
    h.BlankImages();
    quorel::SetColourScheme(app);
    quorel::SetDefaults(app.setup);
    h.kit.vhost().onIdle = [this] {
      int64_t ms = h.kit.vhost().Millis();
      // The screen as the program waits: the last one seen before t is the one just before
      // the keys typed at t.
      for (auto& [t, s] : snaps_)
        if (ms < t) s.cells = h.kit.screen().SaveAll();
    };
  }
  // Types the keys one step after the previous ones; Before(step) is the screen just before.
  int Keys(const std::vector<kit::KeyEvent>& keys) {
    int64_t now = h.kit.vhost().Millis();
    at = std::max(at, now + 500);
    snaps_[at - 10];
    h.kit.Keys(keys, at - now);
    stepAt_.push_back(at - 10);
    at += kStepMs;
    return int(stepAt_.size()) - 1;
  }
  // Text and Enter.
  int Line(const std::string& text) {
    std::vector<kit::KeyEvent> keys;
    for (unsigned char c : text) keys.push_back(kit::Plain(c));
    keys.push_back(kit::Plain('\r'));
    return Keys(keys);
  }
  const Screen& Before(int step) { return snaps_[stepAt_[size_t(step)]]; }
  // Catches the screen one step after the last keys; read it with Caught() after the run.
  // Lets a message run its full time before the next keys.
  void Pause(int64_t ms) { at += ms; }
  int CatchLater() {
    at = std::max(at, h.kit.vhost().Millis() + 500);
    caught_.push_back(at - 10);
    snaps_[at - 10];
    at += kStepMs;
    return int(caught_.size()) - 1;
  }
  const Screen& Caught(int i = -1) { return snaps_[caught_[i < 0 ? caught_.size() - 1 : size_t(i)]]; }

 private:
  std::map<int64_t, Screen> snaps_;
  std::vector<int64_t> stepAt_;
  std::vector<int64_t> caught_;
};

const kit::KeyEvent kEnter = kit::Plain('\r');
const kit::KeyEvent kEsc = kit::Plain(27);
const kit::KeyEvent kPgUp = kit::Extended(kit::scan::kPgUp);
const kit::KeyEvent kPgDn = kit::Extended(kit::scan::kPgDn);

}  // namespace util_test
