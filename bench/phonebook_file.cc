// Loading, sorting and saving a full phonebook (500 entries in random order of name) on the
// headless kit in a scratch directory: the median and worst of 50 rounds for each step and
// for the three together. The save includes its fsync and rename. Prints figures; never fails.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/app.hh"
#include "kit/kit.hh"
#include "phonebook/phonebook_store.hh"

namespace fs = std::filesystem;

namespace {

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
  std::vector<double> v;
  void Print(const char* what) {
    std::sort(v.begin(), v.end());
    std::printf("  %-22s median %7.3f ms   worst %7.3f ms\n", what, v[v.size() / 2], v.back());
  }
};

std::vector<uint8_t> ShuffledBook() {
  std::mt19937 rng(42);
  std::vector<quorel::PhonebookEntry> entries;
  for (int i = 0; i < quorel::kPhonebookMax; ++i) {
    quorel::PhonebookEntry e;
    std::string name;
    for (int k = 0; k < 10; ++k) name.push_back(char((rng() % 2 ? 'a' : 'A') + rng() % 26));
    name.resize(24, ' ');
    e.name.Assign(name);
    e.phoneNumber.Assign("(305) 555-" + std::to_string(1000 + i));
    entries.push_back(e);
  }
  return quorel::EncodePhonebook(entries);
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/quorel-bench-phonebook-XXXXXX";
  if (!mkdtemp(tmpl)) return 0;
  const fs::path old = fs::current_path();
  fs::current_path(tmpl);
  const std::vector<uint8_t> bytes = ShuffledBook();

  kit::HeadlessKit kit;
  quorel::App app(kit);
  quorel::SetDefaults(app.setup);
  Figures load, sort, save, all;
  for (int round = 0; round < 50; ++round) {
    FILE* f = std::fopen("QUOREL.PHN", "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    auto t0 = std::chrono::steady_clock::now();
    quorel::LoadPhonebook(app);
    auto t1 = std::chrono::steady_clock::now();
    quorel::SortPhonebook(app.phonebook);
    auto t2 = std::chrono::steady_clock::now();
    quorel::SavePhonebook(app);
    auto t3 = std::chrono::steady_clock::now();
    load.v.push_back(Ms(t1 - t0));
    sort.v.push_back(Ms(t2 - t1));
    save.v.push_back(Ms(t3 - t2));
    all.v.push_back(Ms(t3 - t0));
  }
  std::printf("Phonebook of %d entries (%zu bytes), 50 rounds:\n", app.phonebook.count(), bytes.size());
  load.Print("load");
  sort.Print("sort (shuffled names)");
  save.Print("save (fsync, rename)");
  all.Print("all three");
  fs::current_path(old);
  fs::remove_all(tmpl);
  return 0;
}
