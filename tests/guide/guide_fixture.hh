// A guide file written into a scratch directory from topics given as lines, and a guide
// state on a headless kit with that file open, for driving the guide's parts directly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "guide/guide_state.hh"
#include "kit/kit.hh"
#include "support/paths.hh"

namespace guide_test {

using Topic = std::vector<std::string>;

// Record 0 indexes the topics in order (entry 0 the first); every line is one record,
// the end marker included where a topic has one.
std::string GuideBytes(const std::vector<Topic>& topics);
// "line 1", "line 2", ... and an "&&&" end marker: n records in all.
Topic Numbered(int n);

struct GuideFixture {
  explicit GuideFixture(const std::vector<Topic>& topics);
  testing_support::ScratchDir dir;
  kit::HeadlessKit kit;
  std::unique_ptr<guide::GuideState> g;

  void Keys(const std::vector<kit::KeyEvent>& keys, int64_t afterMs = 0) { kit.Keys(keys, afterMs); }
  void Type(const std::string& text, int64_t afterMs = 0) { kit.Type(text, afterMs); }
  // Row r of the viewer's window (1..20), the 74 columns of the text.
  std::string ViewRow(int r) const { return kit.Text(5, 3 + r, 74); }
  std::string Trimmed(int r) const;
};

kit::KeyEvent Key(uint8_t scan);
const kit::KeyEvent kEsc{27, 1, false};

}  // namespace guide_test
