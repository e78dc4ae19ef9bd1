// Time to list a directory of 10 000 files: the search, the sort and the first page drawn,
// on the headless kit, as the directory screen does it. Prints figures; never fails.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/kit.hh"
#include "app/app.hh"
#include "util/directory.hh"

namespace fs = std::filesystem;

int main() {
  fs::path dir = fs::temp_directory_path() / ("util_listing." + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  constexpr int kFiles = 10000;
  for (int i = 0; i < kFiles; ++i) std::ofstream(std::to_string((i * 7919) % 100000) + ".TXT") << "x";
  kit::HeadlessKit k;
  quorel::App app(k);
  app.screenImages.assign(10, quorel::ScreenImage(quorel::kScreenImageSize, 0));
  constexpr int kRounds = 5;
  double best = 1e9, total = 0;
  size_t count = 0;
  for (int r = 0; r < kRounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    std::vector<quorel::ListedName> names = quorel::ListDirectory(quorel::ListingPattern(""));
    quorel::ShowListingPage(app, names, 1, "*.*");
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, ms);
    total += ms;
    count = names.size();
  }
  std::printf("listing %zu files (search, sort, first page): best %.1f ms, mean %.1f ms over %d rounds\n", count,
              best, total / kRounds, kRounds);
  fs::current_path("/");
  fs::remove_all(dir);
  return 0;
}
