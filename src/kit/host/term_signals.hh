// Signals of a program that owns the terminal and serial devices.
//
// SIGTERM, SIGHUP and SIGINT ask for the program's end: their handler counts them and
// wakes the host through a pipe; the host then unwinds into the shut-down. A third
// one no longer waits for that. SIGHUP and SIGINT found ignored at start (nohup, a
// background job) stay ignored. SIGWINCH asks for a redraw; SIGPIPE is ignored.
//
// Every other signal that would end the program (SIGSEGV and the other faults,
// SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, ...) cannot wait: its handler puts back, with
// async-signal-safe calls only, the terminal (the saved termios and the bytes that
// leave the alternate screen) and every serial device still open (its termios, and
// its lock file removed), then lets the signal take its course. The same emergency
// restore runs at exit() should nothing else have restored them.
#pragma once

#include <termios.h>

#include <string>

namespace kit::term {

// Installs the handlers. Before the terminal library starts, so that it leaves them alone.
void InstallFlagHandlers();
// Termination signals received so far, and whether SIGHUP was among them.
int EndSignals();
int LastEndSignal();
bool HangUpSignalled();
// Readable when a signal came in since the last DrainWake(); -1 before InstallFlagHandlers.
int WakeFd();
void DrainWake();
// True once after each change of the window size.
bool TakeResized();

// From now until disarmed, the emergency restore writes bytes to fd and sets fd's termios
// back to original.
void ArmEmergencyRestore(int fd, const termios& original, const std::string& bytes);
void DisarmEmergencyRestore();

// A serial device the emergency restore gives back too: its settings and its lock file
// (empty when none). Returns a slot for DisarmDevice, or -1 when all slots are taken.
int ArmDevice(int fd, const termios& original, const std::string& lockPath);
void DisarmDevice(int slot);

}  // namespace kit::term
