// Any bytes as the guide file KESTRINL.HLP: every topic read into the
// buffer of 221 slots and shown from several tops, and every line rendered and printed as
// text. Nothing may read or write outside the buffer or the text window, a topic never
// counts more than 220 records, and the screen stays 80x25 with the cursor inside it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "guide/guide.hh"
#include "guide/guide_state.hh"
#include "guide/render.hh"
#include "guide/topic.hh"
#include "kit/kit.hh"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string ScratchFile() {
  static const std::string path = "/tmp/guide-fuzz-" + std::to_string(getpid()) + ".hlp";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 81 * 400) return -1;  // longer files add nothing a topic can reach
  const std::string path = ScratchFile();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));

  kit::HeadlessKit k;
  guide::GuideState g(k, guide::GuideOptions{path});
  if (g.file.OpenPath(path, kit::dos::File::Mode::kRead) != kit::dos::kOk) return 0;
  guide::Record r0{};
  size_t got = 0;
  g.file.Read(r0.data(), r0.size(), &got);
  g.index = guide::DecodeIndex(r0);
  for (int n = 0; n <= guide::kTopics; ++n) {
    guide::ReadTopic(g, n);
    Check(g.lineCount >= 0 && g.lineCount <= guide::kSlots - 1);
    Check(g.buffer[0].empty());
    for (int top : {0, 1, 7, g.lineCount - 20, 1000, -1000}) {
      guide::ShowPage(g, top);
      Check(g.topLine >= 0 && g.topLine <= guide::kSlots - 1);
      const kit::Rect& w = g.s.TextWindow();
      Check(g.s.CursorCol() >= w.left && g.s.CursorCol() <= w.right);
      Check(g.s.CursorRow() >= w.top && g.s.CursorRow() <= w.bottom);
    }
    for (int slot = 1; slot <= g.lineCount; ++slot) Check(guide::PrintedText(g.buffer[size_t(slot)]).size() <= 80);
  }
  return 0;
}
