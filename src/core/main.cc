// QUOREL: the communications program.
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.hh"
#include "core/program.hh"
#include "kit/kit.hh"
#include "modem/modem_listen.hh"

int main(int argc, char** argv) {
  // Said before the screen is taken over; the modem also logs it when it is opened.
  std::string listenProblem = modem::ListenSettingProblem();
  if (!listenProblem.empty()) std::fprintf(stderr, "quorel: %s\n", listenProblem.c_str());
  std::string error;
  std::unique_ptr<kit::Kit> k = kit::MakeLinuxKit(&error);
  if (!k) {
    std::fprintf(stderr, "quorel: %s\n", error.c_str());
    return 1;
  }
  quorel::App app(*k);
  std::vector<std::string> args(argv + 1, argv + argc);
  quorel::RunQuorel(app, args);
  return 0;
}
