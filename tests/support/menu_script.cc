/*
 * Runs settings menus from a key script. Keys are queued on the kit one step apart, and the idle
 * hook keeps one screen snapshot per step slot. The snapshots and the saved QUOREL.DAT are then
 * read back for checks.
 */
#include "support/menu_script.hh"

#include "screen/helpers.hh"

namespace testing_support {

namespace {

// Stands in QUOREL.DAT until a save replaces it.
const std::string kBefore(quorel::kSetupRecordSize, '\xA5');

}  // namespace

// A name in braces stands for a special key, and an unknown name adds no key.
std::vector<kit::KeyEvent> ParseKeys(std::string_view s) {
  std::vector<kit::KeyEvent> keys;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '{') {
      keys.push_back(kit::Plain(uint8_t(s[i])));
      continue;
    }
    size_t end = s.find('}', i);
    std::string_view name = s.substr(i + 1, end - i - 1);
    i = end;
    if (name == "U") keys.push_back(kit::Extended(kit::scan::kUp));
    else if (name == "D") keys.push_back(kit::Extended(kit::scan::kDown));
    else if (name == "L") keys.push_back(kit::Extended(kit::scan::kLeft));
    else if (name == "R") keys.push_back(kit::Extended(kit::scan::kRight));
    else if (name == "F1") keys.push_back(kit::Extended(kit::scan::kF1));
    else if (name == "E") keys.push_back(kit::Plain(13));
    else if (name == "X") keys.push_back(kit::Plain(27));
    else if (name == "B") keys.push_back(kit::Plain(8));
  }
  return keys;
}

MenuScript::MenuScript() {
  h.BlankImages();
  quorel::SetColourScheme(app);
  quorel::SetDefaults(app.setup);
  // Filler bytes the size of a record, so Untouched can tell whether a save ran.
  h.dir.Write("QUOREL.DAT", kBefore);
  h.kit.vhost().onIdle = [this] {
    // Key k is queued at k * stepMs_, so a wait between keys k and k + 1 falls in slot k. Each
    // idle step overwrites its slot, which leaves the last screen before the next key. With stepMs
    // 5000, an idle step at 7200 ms fills slot 1, after one key.
    Snapshot& s = seen_[h.kit.vhost().Millis() / stepMs_];
    s.rows.clear();
    s.attrs.clear();
    for (int r = 1; r <= 25; ++r) {
      s.rows.push_back(h.Row(r));
      for (int c = 1; c <= 80; ++c) s.attrs.push_back(h.AttrAt(c, r));
    }
    std::string all;
    for (const std::string& row : s.rows) all += row + "\n";
    // Only screens that differ from the one before are recorded, so Saw counts separate showings.
    if (screens_.empty() || screens_.back() != all) screens_.push_back(all);
  };
}

std::string Downs(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "{D}";
  return s;
}

void MenuScript::Keys(std::string_view script, int stepMs) {
  stepMs_ = stepMs;
  // count_ keeps growing across calls, so a second script is timed after the first.
  for (const kit::KeyEvent& k : ParseKeys(script)) h.kit.Keys({k}, int64_t(++count_) * stepMs_);
}

const MenuScript::Snapshot* MenuScript::SnapshotAfter(int n) const {
  // An n below 0 picks count_ - 1, the wait before the last key.
  auto it = seen_.find(n < 0 ? count_ - 1 : n);
  return it == seen_.end() ? nullptr : &it->second;
}

std::string MenuScript::SeenRow(int row, int n) const {
  const Snapshot* s = SnapshotAfter(n);
  // With no snapshot for that slot the result is 80 NUL characters, which no screen text matches.
  return s ? s->rows[size_t(row - 1)] : std::string(80, '\0');
}

int MenuScript::Saw(const std::string& text) const {
  return int(std::count_if(screens_.begin(), screens_.end(),
                           [&](const std::string& s) { return s.find(text) != std::string::npos; }));
}

uint8_t MenuScript::SeenAttr(int col, int row, int n) const {
  const Snapshot* s = SnapshotAfter(n);
  return s ? s->attrs[size_t((row - 1) * 80 + col - 1)] : 0;
}

bool MenuScript::Wrote() const {
  auto bytes = quorel::EncodeSetup(app.setup);
  return h.dir.Read("QUOREL.DAT") == std::string(bytes.begin(), bytes.end());
}

bool MenuScript::Untouched() const { return h.dir.Read("QUOREL.DAT") == kBefore; }

}  // namespace testing_support
