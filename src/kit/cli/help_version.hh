// --help and --version, answered on standard output without touching the terminal.
#pragma once

namespace kit {

// True when an argument was --help (help is printed) or --version ("program VERSION").
bool AnsweredHelpOrVersion(int argc, char** argv, const char* program, const char* help);

}  // namespace kit
