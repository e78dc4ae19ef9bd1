// Everything one guide run keeps: the open guide file and its index, the topic being
// viewed or printed, the menu selection and the printer. One per GuideRun.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "guide/guide.hh"
#include "guide/guide_file.hh"
#include "kit/files/dosfs.hh"
#include "kit/kit.hh"
#include "kit/printer/printer.hh"

namespace guide {

struct GuideState {
  GuideState(kit::Kit& kit, const GuideOptions& opt) : k(kit), s(kit.screen()), options(opt) {}
  kit::Kit& k;
  kit::TextScreen& s;
  GuideOptions options;

  kit::dos::File file;
  TopicIndex index{};
  std::array<std::string, kSlots> buffer;  // TopicBuffer
  int lineCount = 0;                        // records of the topic, end marker included
  int topLine = 0;                          // slot on the first row of the text window
  int menuSelection = 1;                    // 1..17; 0 leaves the menu

  std::unique_ptr<kit::Printer> printer;    // open from the first print of the run to its end
  bool pauseBetweenPages = false;
  bool wholeManual = false;

  // Printing is refused over another program or beside a resident copy.
  bool PrintRefused() const { return options.poppedUp || options.residentPresent; }
};

}  // namespace guide
