/*
 * Answers only the first --help or --version found among the arguments and returns true; other
 * arguments are left to the caller.
 */
#include "kit/cli/help_version.hh"

#include <cstdio>
#include <cstring>

namespace kit {

bool AnsweredHelpOrVersion(int argc, char** argv, const char* program, const char* help) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(help, stdout);
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", program, QUOREL_VERSION);
      return true;
    }
  }
  return false;
}

}  // namespace kit
