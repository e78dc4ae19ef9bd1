// kremove: finds the resident guide serving this terminal, unhooks it and lets it go,
// and says which of the three outcomes it was. It takes no arguments and always ends
// with exit code 0.
#include <cstdio>
#include <cstring>

#include "kit/resident/resident.hh"

namespace {

constexpr const char* kRemoved = "Kestrinal successfully removed from residency";
constexpr const char* kNotDetected = "Kestrinal resident can not be detected";
constexpr const char* kFailed = "Error removing Kestrinal";

const char* Remove() {
  kit::resident::UnhookedCopy copy = kit::resident::UnhookResident(kit::resident::kResidentName);
  if (!copy) return kNotDetected;
  // Unhooked first: a copy that cannot be let go still no longer takes the hot key.
  return kit::resident::FreeResident(copy, kit::resident::kResidentName) == 0 ? kRemoved : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("Usage: kremove\nRemoves the resident Kestrinal guide serving this terminal.\n");
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("kremove %s\n", QUOREL_VERSION);
    return 0;
  }
  std::printf("\n%s\n", Remove());
  return 0;
}
