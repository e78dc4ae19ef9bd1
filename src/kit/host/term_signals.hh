// Signals of a program that owns the terminal.
//
// Handlers only set flags; the host looks at them while it waits and ends the program
// or redraws from there. A fatal signal cannot wait for that: its handler puts the
// terminal back with async-signal-safe calls only (the saved termios and the bytes
// that leave the alternate screen), then lets the signal take its course. The same
// emergency restore runs at exit() should nothing else have restored the terminal.
#pragma once

#include <termios.h>

#include <string>

namespace kit::term {

// SIGTERM, SIGHUP and SIGINT ask for an orderly exit, SIGWINCH for a redraw; SIGPIPE is
// ignored. Install before the terminal library starts, so that it leaves them alone.
void InstallFlagHandlers();
bool ExitRequested();
// True once after each change of the window size.
bool TakeResized();

// From now until disarmed, a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGQUIT) or exit() writes bytes to fd and sets fd's termios back to original.
void ArmEmergencyRestore(int fd, const termios& original, const std::string& bytes);
void DisarmEmergencyRestore();

}  // namespace kit::term
