// Driving a settings screen on the headless kit: keys written as a short script, one key
// every few virtual seconds (so messages that empty the keyboard never eat the next key),
// the screen as it stood while the menu last waited, and whether QUOREL.DAT was written.
//
//   MenuScript s;
//   s.Keys("{D}+ {X}");      // Down, "+", Space, Esc
//   PortSettingsMenu(s.app);
//   EXPECT_TRUE(s.Wrote());
//
// Script: a plain character is that key; {U} {D} {L} {R} arrows, {E} Enter, {X} Esc,
// {B} Backspace, {F1} F1.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/headless_app.hh"

namespace testing_support {

std::vector<kit::KeyEvent> ParseKeys(std::string_view script);
// n Down keys: the bar moved to item n + 1 of a menu.
std::string Downs(int n);

struct MenuScript {
  MenuScript();
  HeadlessApp h;
  quorel::App& app = h.app;
  // Queues the keys, the first one step ms from now.
  void Keys(std::string_view script, int stepMs = 5000);
  // QUOREL.DAT holds the record now in memory (and not the bytes put there at the start).
  bool Wrote() const;
  bool Untouched() const;
  // The screen as it stood while the program waited for key n + 1 (n keys handled); n < 0:
  // before the last key.
  std::string SeenRow(int row, int n = -1) const;
  std::string SeenText(int col, int row, int len, int n = -1) const { return SeenRow(row, n).substr(size_t(col - 1), size_t(len)); }
  uint8_t SeenAttr(int col, int row, int n = -1) const;
  // How many waits showed the text somewhere on the screen (a message, a window).
  int Saw(const std::string& text) const;

 private:
  struct Snapshot {
    std::vector<std::string> rows;
    std::vector<uint8_t> attrs;
  };
  const Snapshot* SnapshotAfter(int n) const;
  int stepMs_ = 5000;
  int count_ = 0;
  std::map<int64_t, Snapshot> seen_;
  std::vector<std::string> screens_;  // every distinct screen waited on, in order
};

}  // namespace testing_support
