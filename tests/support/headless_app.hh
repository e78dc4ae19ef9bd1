// A program state on a fresh headless kit, working in a scratch directory.
#pragma once

#include <string>

#include "app/app.hh"
#include "core/program.hh"
#include "kit/kit.hh"
#include "kit/host/virtual_host.hh"
#include "support/paths.hh"

namespace testing_support {

struct HeadlessApp {
  explicit HeadlessApp(kit::ClockTime start = kit::ClockTime{1990, 7, 3, 10, 0, 0, 0}) : kit(start), app(kit) { quorel::ConnectServices(app); }
  ScratchDir dir;
  kit::HeadlessKit kit;
  quorel::App app;

  // Blank screen images so screens can be shown without the data file.
  void BlankImages();
  std::string Row(int row) const { return kit.Row(row); }
  std::string Text(int col, int row, int len) const { return kit.Text(col, row, len); }
  uint8_t AttrAt(int col, int row) { return kit.screen().Get(col, row).attr; }
  // Tones recorded since the start.
  size_t ToneCount() { return kit.tones().events.size(); }
};

}  // namespace testing_support
