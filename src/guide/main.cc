// kestrinal: the user's guide. Checks the guide file before the terminal is taken over,
// so its messages land on the user's own screen, then runs the guide once.
#include <cstdio>
#include <string>

#include "guide/guide.hh"
#include "guide/resident_entry.hh"
#include "kit/cli/help_version.hh"
#include "kit/host/program_end.hh"
#include "kit/kit.hh"

namespace {

constexpr const char* kHelp =
    "Usage: kestrinal [/R]\n"
    "The electronic user's guide to quorel: a menu of 17 topics, a scrolling viewer, and\n"
    "printing of a topic or the whole manual, on an 80x25 terminal.\n"
    "\n"
    "  /R         stay resident: run $SHELL and pop the guide up over it on Alt-=\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Environment:\n"
    "  QUOREL_HOME   where KESTRINL.HLP is looked up after the working directory\n"
    "  QUOREL_LPT1   where printing goes: a file or device path, or |command (default |lp)\n";

void WriteLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (kit::AnsweredHelpOrVersion(argc, argv, "kestrinal", kHelp)) return std::fflush(stdout) == 0 ? 0 : 1;
  guide::GuideCheck check = guide::CheckGuideFile();
  if (!check.usable) {
    WriteLines(check.lines);
    return 0;
  }
  if (guide::AsksResident(argc, argv)) return guide::StartResident(check);
  if (guide::ReportResident()) return 0;
  std::string error;
  std::unique_ptr<kit::Kit> k = kit::MakeLinuxKit(&error);
  if (!k) {
    std::fprintf(stderr, "kestrinal: %s\n", error.c_str());
    return 1;
  }
  try {
    guide::PopUpGuide(*k, guide::GuideOptions{check.path, false, false});
  } catch (const kit::ProgramEnd&) {
    // A termination signal or a lost terminal: the kit gives the terminal back as it goes.
  }
  return 0;
}
