// Two copies of the real quorel, each on its own pty with the built-in modem: one answers
// calls on a loopback port (S0=1), the other dials it from terminal mode; then Alt-R on one
// and Alt-S on the other move a 1 MB file, for each of the three checks.
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/env_var.hh"
#include "support/paths.hh"
#include "support/pty_screen.hh"
#include "support/quorel_start.hh"
#include "../xfer/transfer_fixture.hh"

using testing_support::PtyScreen;
using testing_support::ScratchDir;

namespace {

struct Copy {
  ScratchDir dir;
  PtyScreen p;
  bool Start(int protocol, const std::vector<std::string>& env) {
    testing_support::WriteSetupFile(dir, [&](quorel::CommSetup& s) {
      s.terminalEcho = 0;  // the modem echoes commands
      s.transferProtocol = int16_t(protocol);
    });
    if (!testing_support::StartAtMainMenu(p, dir, env)) return false;
    p.SendKeys("t");
    return p.WaitForRowText(25, "TERM=", 5000);
  }
  // Alt-S or Alt-R, then the name in its prompt.
  bool Transfer(char key, const std::string& prompt, const std::string& name) {
    p.SendKeys(std::string("\x1b") + key);
    if (!p.WaitForText(prompt, 5000)) return false;
    return p.SendKeys(name + "\r");
  }
  bool Finished() const {
    const std::string t = p.Text();
    return t.find("File Transfer OK") != std::string::npos || t.find("FAILED") != std::string::npos;
  }
};

// A free loopback port: taken from the system, then let go for the answering modem.
int FreePort() {
  int port = 0;
  close(testing_support::LoopbackListener(&port));
  return port;
}

}  // namespace

TEST(XmodemEndToEnd, TwoCopiesOverTheBuiltInModemMoveOneMegabyteWithEachCheck) {
  const std::string data = xfer_test::RandomBytes(1 << 20, 9);
  for (int protocol : {1, 2, 3}) {
    SCOPED_TRACE("protocol " + std::to_string(protocol));
    const int port = FreePort();
    Copy answering, calling;
    ASSERT_TRUE(answering.Start(protocol, {"QUOREL_COM1=modem", "QUOREL_MODEM_LISTEN=127.0.0.1:" + std::to_string(port)}))
        << answering.p.Text();
    answering.p.SendKeys("ATS0=1\r");
    ASSERT_TRUE(answering.p.WaitForText("OK", 5000)) << answering.p.Text();
    ASSERT_TRUE(calling.Start(protocol, {"QUOREL_COM1=modem"})) << calling.p.Text();
    calling.p.SendKeys("ATDT127.0.0.1:" + std::to_string(port) + "\r");
    ASSERT_TRUE(calling.p.WaitForText("CONNECT", 10000)) << calling.p.Text();
    ASSERT_TRUE(answering.p.WaitForText("CONNECT", 10000)) << answering.p.Text();

    // Each direction once: the caller sends for the odd kinds, the answerer for kind 2.
    Copy& sender = protocol == 2 ? answering : calling;
    Copy& receiver = protocol == 2 ? calling : answering;
    sender.dir.Write("OUT.BIN", data);
    // The sender first: a start request sent before it listens would be lost and cost a
    // 10-second wait for the next.
    ASSERT_TRUE(sender.Transfer('s', "Send File [", "OUT.BIN")) << sender.p.Text();
    ASSERT_TRUE(sender.p.WaitForText("** SENDING file: OUT.BIN", 5000)) << sender.p.Text();
    ASSERT_TRUE(receiver.Transfer('r', "Receive File [", "IN.BIN")) << receiver.p.Text();
    // Each side's screen is read in short turns: a program whose terminal is not read blocks
    // on its progress line.
    for (int i = 0; i < 15000 && !(sender.Finished() && receiver.Finished()); ++i) {
      sender.p.Drain(2);
      receiver.p.Drain(2);
    }
    EXPECT_NE(sender.p.Text().find("File Transfer OK !"), std::string::npos) << sender.p.Text();
    EXPECT_NE(receiver.p.Text().find("File Transfer OK !. "), std::string::npos) << receiver.p.Text();
    const std::string got = receiver.dir.Read("IN.BIN");
    EXPECT_TRUE(got == data) << "received " << got.size() << " bytes";  // 1 MiB is whole blocks: no padding
  }
}
