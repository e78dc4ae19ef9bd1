// QUOREL: the communications program.
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.hh"
#include "core/program.hh"
#include "kit/cli/help_version.hh"
#include "kit/kit.hh"
#include "modem/modem_listen.hh"

namespace {

// The text printed by --help. The variables it lists are read elsewhere; this string only
// describes them.
constexpr const char* kHelp =
    "Usage: quorel [/K]\n"
    "The menu-driven communications program: phonebook and Hayes modem dialing, a TTY, ANSI\n"
    "or VT100 terminal with capture log and printer echo, on an 80x25 terminal.\n"
    "\n"
    "  /K         fast keyboard repeat (on a Linux console)\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Environment:\n"
    "  QUOREL_COM1..QUOREL_COM4  a serial device path, \"modem\" (the built-in modem) or\n"
    "                            tcp:HOST:PORT; COM1 is the built-in modem by default\n"
    "  QUOREL_LPT1..QUOREL_LPT3  a file or device path, or |command (default |lp)\n"
    "  QUOREL_MODEM_DIRECTORY    the built-in modem's numbers, lines \"5550123 = host:port\"\n"
    "  QUOREL_MODEM_LISTEN       where the built-in modem answers incoming calls\n"
    "  QUOREL_EIGHT_BIT=1        terminal mode keeps bit 7 of received bytes (CP437 art)\n"
    "  QUOREL_LOG=FILE           append one line per event worth seeing through\n"
    "  QUOREL_HOME               where QUOREL.INF and QUOREL.HLP are looked up\n"
    "  QUOREL_DEFAULT_PASSWORD   the master password of a fresh set-up\n"
    "QUOREL.DAT (set-up) and QUOREL.PHN (phonebook) live in the working directory.\n";

}  // namespace

int main(int argc, char** argv) {
  // After answering --help or --version the program ends. The exit code is 1 only when standard
  // output could not be flushed.
  if (kit::AnsweredHelpOrVersion(argc, argv, "quorel", kHelp)) return std::fflush(stdout) == 0 ? 0 : 1;
  // Said before the screen is taken over; the modem also logs it when it is opened.
  std::string listenProblem = modem::ListenSettingProblem();
  // A bad listen setting is reported but does not stop the run.
  if (!listenProblem.empty()) std::fprintf(stderr, "quorel: %s\n", listenProblem.c_str());
  std::string error;
  // Without a kit there is no terminal to draw on. The reason goes to stderr and the exit code is
  // 1.
  std::unique_ptr<kit::Kit> k = kit::MakeLinuxKit(&error);
  if (!k) {
    std::fprintf(stderr, "quorel: %s\n", error.c_str());
    return 1;
  }
  quorel::App app(*k);
  // The program name is dropped. StartUp looks only at the first remaining argument, for /K.
  std::vector<std::string> args(argv + 1, argv + argc);
  quorel::RunQuorel(app, args);
  // RunQuorel returns for every way the run can end, including a fatal start-up error, so the exit
  // code here is 0.
  return 0;
}
