// The real quorel on a pty with the built-in modem on COM1 and a phonebook entry that is a
// network address: F2 dials it, terminal mode shows the service's greeting, Alt-D hangs up.
// An address nobody listens on gives "No Carrier." and the redial prompt.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "phonebook/phonebook_store.hh"
#include "support/env_var.hh"
#include "support/one_call_service.hh"
#include "support/paths.hh"
#include "support/pty_screen.hh"
#include "support/quorel_start.hh"

using namespace testing_support;

namespace {

// Greets the caller and then listens until the caller hangs up.
void Greet(int call, const std::atomic<bool>& stop) {
  const char greeting[] = "Welcome to the Harbour BBS\r\n";
  if (write(call, greeting, sizeof greeting - 1) < 0) return;
  while (!stop) {
    pollfd p{call, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[256];
    if (read(call, buf, sizeof buf) <= 0) break;
  }
}

void WritePhonebook(const ScratchDir& dir, const std::string& number) {
  quorel::PhonebookEntry e;
  e.name.Assign("HARBOUR BBS             ");
  e.phoneNumber.Assign(number);
  auto bytes = quorel::EncodePhonebook({e});
  dir.Write("QUOREL.PHN", std::string(bytes.begin(), bytes.end()));
}

void StartWithBook(PtyScreen& p, const ScratchDir& dir, const std::string& number) {
  WriteSetupFile(dir, [](quorel::CommSetup& s) {
    s.serialEnabled = 1;
    s.terminalEcho = 0;
    s.localAreaCode = 305;
    s.addLongDistanceOne = 1;
  });
  WritePhonebook(dir, number);
  ASSERT_TRUE(StartAtMainMenu(p, dir, {"QUOREL_COM1=modem"})) << p.Text();
  p.SendKeys("p");
  ASSERT_TRUE(p.WaitForRowText(11, "HARBOUR BBS", 5000)) << p.Text();
}

TEST(PhonebookEndToEnd, DialANetworkAddressAndLandInTerminalMode) {
  ScratchDir dir;
  OneCallService service{Greet};
  PtyScreen p;
  const std::string number = "127.0.0.1:" + std::to_string(service.port());
  StartWithBook(p, dir, number);
  p.SendKeys("\x1bOQ");  // F2
  ASSERT_TRUE(p.WaitForText(" DIALING : HARBOUR BBS", 5000)) << p.Text();
  EXPECT_NE(p.Text().find(" Phone # : " + number), std::string::npos) << "dialled as typed";
  ASSERT_TRUE(p.WaitForText("Modem Connected at 2400 Baud.", 15000)) << p.Text();
  ASSERT_TRUE(p.WaitForText("Welcome to the Harbour BBS", 10000)) << p.Text();
  ASSERT_TRUE(p.WaitForRowText(25, "BAUD=2400", 5000)) << p.Text();
  p.SendKeys("\x1b" "d");  // Alt-D
  ASSERT_TRUE(p.WaitForText("< Modem Disconnected >", 15000)) << p.Text();
  ASSERT_TRUE(p.WaitUntil([&] { return service.CallEnded(); }, 5000));
  // Alt-X back to the phonebook, which is still there.
  p.SendKeys("\x1b" "x");
  if (!p.WaitForRowText(11, "HARBOUR BBS", 3000)) p.SendKeys("\x1b" "x");
  ASSERT_TRUE(p.WaitForRowText(11, "HARBOUR BBS", 3000)) << p.Text();
}

TEST(PhonebookEndToEnd, AnAddressNobodyListensOnGivesNoCarrierAndTheRedialPrompt) {
  ScratchDir dir;
  int port = 0;
  int listener = LoopbackListener(&port);
  close(listener);  // the port is free again: nobody listens there
  PtyScreen p;
  StartWithBook(p, dir, "127.0.0.1:" + std::to_string(port));
  p.SendKeys("\x1bOQ");
  ASSERT_TRUE(p.WaitForText("No Carrier.", 15000)) << p.Text();
  ASSERT_TRUE(p.WaitForText("Press \"Y\" to Dial Again", 5000)) << p.Text();
  ASSERT_TRUE(p.WaitForText("Press Any Other Key to Quit.", 5000)) << p.Text();
  EXPECT_NE(p.Text().find("Press \"A\" For AUTO-REDIAL"), std::string::npos) << p.Text();
  p.SendKeys("q");
  ASSERT_TRUE(p.WaitUntil([&] { return p.Text().find("No Carrier.") == std::string::npos; }, 5000)) << p.Text();
  ASSERT_TRUE(p.WaitForRowText(11, "HARBOUR BBS", 3000)) << p.Text();
}

}  // namespace

namespace {

// An entry added, then the terminal closes with the phonebook still open: the shut-down the
// hang-up signal brings keeps the entry, as leaving the screen would have.
TEST(PhonebookEndToEnd, AnEntryAddedIsKeptWhenTheTerminalClosesOnTheScreen) {
  ScratchDir dir;
  PtyScreen p;
  StartWithBook(p, dir, "5550100");
  p.SendKeys("\x1bOS");  // F4
  ASSERT_TRUE(p.WaitForText("PHONE BOOK ENTRY", 5000)) << p.Text();
  p.SendKeys("ZED BBS\r");
  p.SendKeys("5550123\r");
  for (int i = 0; i < 5; ++i) p.SendKeys("\r");  // speed, parity, bits, stop bits, save
  ASSERT_TRUE(p.WaitForRowText(12, "ZED BBS", 5000)) << p.Text();
  kill(p.Pid(), SIGHUP);
  int status = 0;
  ASSERT_TRUE(p.WaitExit(10000, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string bytes = dir.Read("QUOREL.PHN");
  auto book = quorel::DecodePhonebook(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ASSERT_EQ(book.entries.size(), 2u) << bytes.size() << " bytes";
  EXPECT_EQ(book.entries[1].phoneNumber.Text(), "5550123");
}

}  // namespace
