// Resident memory of quorel with its terminal history full: the real program on an 80x25
// pty, COM1 a raw TCP stream from this program. Prints VmRSS at the main menu, in terminal
// mode before any row scrolled away, after 2100 lines (the 2000-row history full), and
// while the view is paged back to its oldest row. Figures only; it never fails on a slow
// machine except when the program does not come up.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/env_var.hh"
#include "support/paths.hh"
#include "support/pty_screen.hh"
#include "support/quorel_start.hh"

using namespace testing_support;

namespace {

std::string Status(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return line.substr(line.find_first_not_of(" \t", field.size() + 1));
  return "?";
}

void Report(const PtyScreen& p, const char* when) {
  std::printf("%-44s VmRSS %s\n", when, Status(p.Pid(), "VmRSS").c_str());
}

std::string Numbered(int n) {
  char t[16];
  std::snprintf(t, sizeof t, "line %04d", n);
  return t;
}

}  // namespace

int main() {
  int port = 0;
  int listener = LoopbackListener(&port);
  ScratchDir dir;
  WriteSetupFile(dir, [](quorel::CommSetup& s) {
    s.emulationIndex = 1;
    s.addLinefeed = 0;
    s.screenSaverSeconds = 0;
  });
  PtyScreen p;
  if (!StartAtMainMenu(p, dir, {"QUOREL_COM1=tcp:127.0.0.1:" + std::to_string(port)})) {
    std::fprintf(stderr, "terminal_history: no main menu\n%s", p.Text().c_str());
    return 1;
  }
  p.Drain(500);
  Report(p, "main menu:");
  p.SendKeys("t");
  pollfd l{listener, POLLIN, 0};
  int service = p.WaitForRowText(25, "TERM=ANSI", 10000) && poll(&l, 1, 10000) == 1 ? accept(listener, nullptr, nullptr) : -1;
  if (service < 0) {
    std::fprintf(stderr, "terminal_history: terminal mode did not connect\n%s", p.Text().c_str());
    return 1;
  }
  p.Drain(300);
  Report(p, "terminal mode, nothing scrolled yet:");

  constexpr int kLines = 2100;
  std::string lines;
  for (int i = 1; i <= kLines; ++i) lines += Numbered(i) + " " + std::string(69, char('A' + i % 26)) + "\r\n";
  for (size_t sent = 0; sent < lines.size();) {
    ssize_t n = send(service, lines.data() + sent, lines.size() - sent, MSG_DONTWAIT);
    if (n > 0) sent += size_t(n);
    p.Drain(5);
  }
  if (!p.WaitForRowText(23, Numbered(kLines), 30000)) {
    std::fprintf(stderr, "terminal_history: the lines did not all show\n%s", p.Text().c_str());
    return 1;
  }
  p.Drain(300);
  Report(p, "2100 lines of 80 columns (history full):");
  p.SendKeys("\x1b[5~\x1b[H");  // PgUp, Home
  bool paged = p.WaitForRowText(25, "-2000/2000", 10000);
  p.Drain(300);
  Report(p, paged ? "paged back to the oldest row:" : "paging back: NOT SHOWN");
  std::printf("peak                                         VmHWM %s\n", Status(p.Pid(), "VmHWM").c_str());
  close(service);
  close(listener);
  return paged ? 0 : 2;
}
