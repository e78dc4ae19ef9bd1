/*
 * Handles the "/R" start. If a resident copy is found, it reports it; otherwise it installs a
 * wrapper and runs it with a pop-up that shows the guide on each activation. StartResident prints
 * its notices before the wrapper runs and returns the wrapper's code, while ReportResident only
 * reports.
 */
#include "guide/resident_entry.hh"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/resident/resident.hh"
#include "kit/resident/wrapper.hh"

namespace guide {

namespace {

constexpr const char* kPressToActivate = "Press \"Alt\" key and \"=\" key at the same time to activate.";

void WriteLines(const std::vector<const char*>& lines) {
  for (const char* line : lines) std::printf("%s\n", line);
  // Flushed so the lines leave stdout's buffer before the caller goes on.
  std::fflush(stdout);
}

// Each Alt-= runs the whole guide as a pop-up: printing refused, the reminder on leaving.
class GuidePopUp : public kit::resident::PopUp {
 public:
  explicit GuidePopUp(std::string path) : path_(std::move(path)) {}
  void Run(kit::Kit& k) override { PopUpGuide(k, GuideOptions{path_, true, true}); }

 private:
  std::string path_;
};

}  // namespace

bool AsksResident(int argc, char** argv) {
  return argc > 1 && (std::strcmp(argv[1], "/R") == 0 || std::strcmp(argv[1], "/r") == 0);
}

int StartResident(const GuideCheck& check) {
  // A copy already found ends this start with exit code 0 and no second install.
  if (kit::resident::FindResident(kit::resident::kResidentName)) {
    WriteLines({"", "Kestrinal is Already Resident.....", kPressToActivate});
    return 0;
  }
  std::string error;
  std::unique_ptr<kit::resident::Wrapper> wrapper = kit::resident::Wrapper::Install(&error);
  if (!wrapper) {
    std::fprintf(stderr, "kestrinal: cannot stay resident: %s\n", error.c_str());
    return 1;
  }
  WriteLines({"", "Kestrinal is Now Resident.", kPressToActivate, "Execute KREMOVE to remove Kestrinal from residency."});
  GuidePopUp popUp(check.path);
  // Runs until the wrapper ends. An error text is reported even when a code comes back, and that
  // code is returned as it is.
  int code = wrapper->Run(popUp, {}, &error);
  if (!error.empty()) std::fprintf(stderr, "kestrinal: %s\n", error.c_str());
  return code;
}

bool ReportResident() {
  if (!kit::resident::FindResident(kit::resident::kResidentName)) return false;
  WriteLines({"", "Kestrinal is Already Resident.", kPressToActivate, "KREMOVE will remove Kestrinal from residency."});
  return true;
}

}  // namespace guide
