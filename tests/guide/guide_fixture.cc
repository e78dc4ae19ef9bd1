/*
 * Turns topics into guide-file bytes, with an index record ahead of one record per line, and
 * builds a fixture that writes those bytes, opens the file and decodes the index before any test
 * drives the guide.
 */
#include "guide_fixture.hh"

#include "guide/guide_file.hh"
#include "kit/files/dosfs.hh"

namespace guide_test {

std::string GuideBytes(const std::vector<Topic>& topics) {
  guide::TopicIndex index{};
  std::string records;
  // Record 0 holds the index, so line records start at 1: topics of 2 and 3 lines begin at records
  // 1 and 3.
  int next = 1;
  for (size_t n = 0; n < topics.size(); ++n) {
    index[n] = int16_t(next);
    for (const std::string& line : topics[n]) {
      guide::Record r = guide::LineRecord(line);
      records.append(r.begin(), r.end());
      ++next;
    }
  }
  guide::Record r0 = guide::EncodeIndex(index);
  return std::string(r0.begin(), r0.end()) + records;
}

Topic Numbered(int n) {
  Topic t;
  for (int i = 1; i < n; ++i) t.push_back("line " + std::to_string(i));
  t.push_back("&&&");
  return t;
}

GuideFixture::GuideFixture(const std::vector<Topic>& topics) {
  dir.Write(guide::kGuideFileName, GuideBytes(topics));
  g = std::make_unique<guide::GuideState>(kit, guide::GuideOptions{dir.path() + "/KESTRINL.HLP"});
  g->file.OpenPath(g->options.path, kit::dos::File::Mode::kRead);
  guide::Record r0{};
  size_t got = 0;
  g->file.Read(r0.data(), r0.size(), &got);
  g->index = guide::DecodeIndex(r0);
  g->s.SetTextAttr(kit::Attr(14, 0));
}

std::string GuideFixture::Trimmed(int r) const {
  std::string s = ViewRow(r);
  // A row of only spaces gives npos, and npos + 1 wraps to 0, so the whole row is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

kit::KeyEvent Key(uint8_t scan) { return kit::Extended(scan); }

}  // namespace guide_test
