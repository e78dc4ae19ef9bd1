// The start-up check of the guide file. The file is found where the data files are;
// when it is nowhere, GuidePath names it in the current directory, so the message says
// what is missing. The file is only opened for reading, so its permissions are left as
// they are.
#include "guide/guide.hh"
#include "guide/guide_file.hh"
#include "kit/files/dosfs.hh"

namespace guide {

GuideCheck CheckGuideFile() {
  GuideCheck c;
  c.path = kit::dos::FindDataFile(kGuideFileName);
  if (c.path.empty()) {
    c.path = GuidePathIn(kit::dos::CurrentDirectory());
  } else if (c.path[0] != '/') {
    c.path = kit::dos::CurrentDirectory() + "/" + c.path;  // fixed, whatever directory comes later
  }
  kit::dos::File f;
  if (f.OpenPath(c.path, kit::dos::File::Mode::kRead) != kit::dos::kOk) {
    c.lines = {"", "Kestrinl.hlp file is not on disk", "Kestrinal has aborted..."};
    return c;
  }
  Record r{};
  size_t got = 0;
  if (f.Read(r.data(), r.size(), &got) != kit::dos::kOk || got != r.size()) {
    c.lines = {"", "Unable to read from Kestrinl.hlp file.", "Kestrinal has aborted..."};
    return c;
  }
  if (IsCompressedIndex(r)) {
    c.lines = {"", "\"Kestrinl.hlp\" file is Compressed.", "Expand \"Kestrinl.hlp\" using Decryption key of \"plimto\".",
               "See \"README.1ST\" file for further details."};
    return c;
  }
  c.usable = true;
  return c;
}

}  // namespace guide
