// The real quorel in terminal mode on a pty, COM1 a raw TCP stream from a local service:
// 200 numbered lines come in, PgUp pages back through what scrolled away, and a typed key
// brings the live screen back and reaches the service.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/env_var.hh"
#include "support/paths.hh"
#include "support/pty_screen.hh"
#include "support/quorel_start.hh"

using namespace testing_support;

namespace {

std::string Numbered(int n) {
  char t[16];
  std::snprintf(t, sizeof t, "line %04d", n);
  return t;
}

// An accepted connection or -1 when none came within ms.
int AcceptWithin(int listener, int ms) {
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, ms) != 1) return -1;
  return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

TEST(HistoryE2ETest, PgUpShowsWhatScrolledAwayAndATypedKeyReturns) {
  int port = 0;
  int listener = LoopbackListener(&port);
  ASSERT_GE(listener, 0);
  ScratchDir dir;
  WriteSetupFile(dir, [](quorel::CommSetup& s) {
    s.emulationIndex = 1;  // ANSI
    s.terminalEcho = 0;
    s.addLinefeed = 0;
    s.screenSaverSeconds = 0;
  });
  PtyScreen p;
  ASSERT_TRUE(StartAtMainMenu(p, dir, {"QUOREL_COM1=tcp:127.0.0.1:" + std::to_string(port)})) << p.Text();
  p.SendKeys("t");  // the port opens with terminal mode
  ASSERT_TRUE(p.WaitForRowText(25, "TERM=ANSI", 10000)) << p.Text();
  int service = AcceptWithin(listener, 10000);
  close(listener);
  ASSERT_GE(service, 0);

  std::string lines;
  for (int i = 1; i <= 200; ++i) lines += Numbered(i) + "\r\n";
  ASSERT_EQ(send(service, lines.data(), lines.size(), 0), ssize_t(lines.size()));
  ASSERT_TRUE(p.WaitForRowText(23, Numbered(200), 10000)) << p.Text();

  // 177 rows scrolled off; three pages back the view's top is the 72nd row from the end.
  p.SendKeys("\x1b[5~\x1b[5~\x1b[5~");
  ASSERT_TRUE(p.WaitForRowText(25, "-72 of 177", 10000)) << p.Text();
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(p.Row(r).substr(0, 9), Numbered(105 + r)) << p.Text();

  p.SendKeys("k");
  ASSERT_TRUE(p.WaitForRowText(23, Numbered(200), 10000)) << p.Text();
  EXPECT_EQ(p.Row(1).substr(0, 9), Numbered(178));
  std::string got;
  for (int i = 0; i < 250 && got.find('k') == std::string::npos; ++i) {
    pollfd q{service, POLLIN, 0};
    char c;
    if (poll(&q, 1, 20) == 1 && recv(service, &c, 1, 0) == 1) got.push_back(c);
    p.Drain(0);
  }
  EXPECT_EQ(got, "k");
  close(service);
}

}  // namespace
