// The virtual modem placing and taking calls over 127.0.0.1: behind the serial kit's port
// "modem" on the headless kit, and as the quorel-modem program on a pty.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kit/kit.hh"
#include "kit/log/log.hh"
#include "kit/serial/serial.hh"
#include "kit/host/virtual_host.hh"
#include "modem/modem_line.hh"
#include "modem/modem_listen.hh"
#include "support/env_var.hh"
#include "support/paths.hh"

namespace {

using testing_support::EnvVar;

namespace ks = kit::serial;

// Builds the IPv4 loopback address, with the port converted to network byte order.
sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  return a;
}

// Takes the port that a fresh listener was given and closes the listener, so nothing is listening
// there afterwards. Dialling that port is refused, and the listen tests can bind to it.
int FreePort() {
  int port = 0;
  close(testing_support::LoopbackListener(&port));
  return port;
}

// The far end's side of a socket, with real-time limits so a fault cannot hang the test.
int AcceptWithin(int listener, int ms = 3000) {
  // Returns -1 on timeout or on a poll error, so callers check for a descriptor of at least 0
  // before using it.
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return -1;
  return accept(listener, nullptr, nullptr);
}

// Collects bytes until at least want have come or the real-time deadline passes. It polls in 20 ms
// steps so the deadline is checked between reads, and stops early at end of stream or on an error.
// For example, with want 4, one recv that returns "\xff" "abc" ends the loop.
std::string ReceiveWithin(int fd, size_t want, int ms = 3000) {
  std::string got;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (got.size() < want && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[512];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, size_t(n));
  }
  return got;
}

// True only when the socket turns readable in time and a one-byte recv returns 0, which means an
// orderly close. Data still waiting to be read counts as not closed.
bool ClosedWithin(int fd, int ms = 3000) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return false;
  char c;
  return recv(fd, &c, 1, 0) == 0;
}

// A program's view of a port: type at it, and wait (virtual time) for what it says.
struct Terminal {
  // The opener is installed here, before any Open call, so that ports mapped to "modem" are served
  // by the virtual modem.
  explicit Terminal(int port = 1) : port(port) {
    kit.vhost().realMsPerIdle = 2;
    kit::SetModemLineOpener(modem::OpenModemLine);
  }
  kit::HeadlessKit kit;
  int port;

  int Open() { return kit.serial().OpenPort(port, 1000, 256, 0, 0); }
  void Type(const std::string& text) {
    for (char c : text) kit.serial().SendChar(port, uint8_t(c));
  }
  // Reads until `want` has come or virtualMs have passed; returns all that came.
  std::string Await(const std::string& want, int64_t virtualMs = 5000) {
    std::string got;
    int64_t end = kit.vhost().Millis() + virtualMs;
    while (got.find(want) == std::string::npos && kit.vhost().Millis() < end) {
      uint8_t c;
      uint16_t status;
      if (kit.serial().ReadChar(port, &c, &status) == ks::kOk) got.push_back(char(c));
      else kit.host().Idle();
    }
    return got;
  }
  // Idles without reading for the given stretch of virtual time. The escape test uses it to leave
  // a pause before typing +++.
  void Quiet(int64_t virtualMs) {
    int64_t end = kit.vhost().Millis() + virtualMs;
    while (kit.vhost().Millis() < end) kit.host().Idle();
  }
  bool Carrier() { return kit.serial().ModemLineStatus(port).modem & ks::kCarrier; }
};

constexpr const char* kConnect = "CONNECT 2400\r\n";

// The terminal in a call through the modem to a listener on this machine; far is the far
// end's socket.
struct PeerCall {
  // port is declared before listener, so its zero initializer runs first and the port that
  // LoopbackListener writes into it is kept. Putting listener first would let port's initializer
  // overwrite the port with 0.
  PeerCall() : listener(testing_support::LoopbackListener(&port)) {}
  ~PeerCall() {
    if (far >= 0) close(far);
    close(listener);
  }
  // Opens the port, dials and takes the call at the far end: false when a step failed.
  bool Connect() {
    // The Await result is not checked; a failed dial shows up as no connection at the far end.
    if (t.Open() != ks::kOk) return false;
    t.Type("ATD127.0.0.1:" + std::to_string(port) + "\r");
    t.Await(kConnect);
    far = AcceptWithin(listener);
    return far >= 0;
  }
  int port = 0;
  int listener;
  Terminal t;
  int far = -1;
};

TEST(ModemCallsTest, DialsAHostCarriesDataBothWaysAndHangsUpOnEscape) {
  int port = 0;
  int listener = testing_support::LoopbackListener(&port);
  Terminal t;
  ASSERT_EQ(t.Open(), ks::kOk);
  EXPECT_FALSE(t.Carrier());
  t.Type("ATDT127.0.0.1:" + std::to_string(port) + "\r");
  EXPECT_NE(t.Await(kConnect).find(kConnect), std::string::npos);
  EXPECT_TRUE(t.Carrier());
  int far = AcceptWithin(listener);
  ASSERT_GE(far, 0);

  // Not a telnet port: bytes pass as they are, FF included.
  ASSERT_EQ(send(far, "hello\xff", 6, 0), 6);
  EXPECT_EQ(t.Await("hello\xff"), "hello\xff");
  t.Type("\xff" "abc");
  EXPECT_EQ(ReceiveWithin(far, 4), "\xff" "abc");

  // After the pause, +++ switches to the online command state. The terminal sees only the OK,
  // while the three plus signs still travel to the far end, as the next check shows.
  t.Quiet(1200);
  t.Type("+++");
  EXPECT_EQ(t.Await("OK\r\n", 3000), "\r\nOK\r\n");
  EXPECT_EQ(ReceiveWithin(far, 3), "+++");
  EXPECT_TRUE(t.Carrier()) << "still connected in the online command state";
  t.Type("ATH\r");
  // In command state the ATH is echoed before the OK, then carrier drops and the far end sees the
  // socket closed.
  EXPECT_EQ(t.Await("OK\r\n"), "ATH\r\r\nOK\r\n");
  EXPECT_FALSE(t.Carrier());
  EXPECT_TRUE(ClosedWithin(far));
  close(far);
  close(listener);
}

TEST(ModemCallsTest, ConnectComesBeforeAGreetingSentAtOnce) {
  int port = 0;
  int listener = testing_support::LoopbackListener(&port);
  // The far end sends its greeting as soon as it accepts. It then waits for one byte, so the x
  // typed later lets it close without waiting out its 2 s.
  std::thread far([&] {
    int fd = AcceptWithin(listener);
    if (fd < 0) return;
    send(fd, "Welcome\r\n", 9, 0);
    ReceiveWithin(fd, 1, 2000);
    close(fd);
  });
  Terminal t;
  t.kit.vhost().realMsPerIdle = 50;  // the greeting lands while the result code is still held back
  ASSERT_EQ(t.Open(), ks::kOk);
  t.Type("ATD127.0.0.1:" + std::to_string(port) + "\r");
  std::string got = t.Await("Welcome\r\n");
  // The greeting may arrive before the result code, but the terminal must still see CONNECT first.
  EXPECT_NE(got.find(std::string(kConnect) + "Welcome"), std::string::npos) << got;
  t.Type("x");
  far.join();
  close(listener);
}

TEST(ModemCallsTest, DialsNumbersFromTheDirectory) {
  testing_support::ScratchDir dir;
  int port = 0;
  int listener = testing_support::LoopbackListener(&port);
  // The entry is written 555-0123, while the dial below uses plain digits 5550123 and still
  // reaches it.
  dir.Write("modems", "555-0123 = 127.0.0.1:" + std::to_string(port) + "\n");
  EnvVar book("QUOREL_MODEM_DIRECTORY", dir.path() + "/modems");
  Terminal t;
  ASSERT_EQ(t.Open(), ks::kOk);
  // After ATV0, results come as digits followed by a single \r: here 0 for OK, 10 for the connect
  // and 3 for no carrier.
  t.Type("ATV0\r");
  t.Await("ATV0\r0\r");
  t.Type("ATDT5550123\r");
  EXPECT_EQ(t.Await("10\r"), "ATDT5550123\r10\r");
  int far = AcceptWithin(listener);
  EXPECT_GE(far, 0);
  close(far);
  EXPECT_EQ(t.Await("3\r"), "3\r") << "the far end hung up";
  t.Type("ATDT5559999\r");
  EXPECT_EQ(t.Await("3\r"), "ATDT5559999\r3\r") << "not in the directory";
  close(listener);
}

TEST(ModemCallsTest, NoCarrierWhenRefusedOrWhenTheFarEndHangsUp) {
  Terminal t;
  ASSERT_EQ(t.Open(), ks::kOk);
  // Nothing listens on a port from FreePort, so the connection is refused and the dial ends in NO
  // CARRIER.
  t.Type("ATD127.0.0.1:" + std::to_string(FreePort()) + "\r");
  EXPECT_NE(t.Await("NO CARRIER\r\n").find("NO CARRIER"), std::string::npos);

  int port = 0;
  int listener = testing_support::LoopbackListener(&port);
  t.Type("ATD127.0.0.1:" + std::to_string(port) + "\r");
  t.Await(kConnect);
  int far = AcceptWithin(listener);
  ASSERT_GE(far, 0);
  send(far, "bye", 3, 0);
  close(far);
  // Bytes sent just before the close must be delivered before the NO CARRIER.
  EXPECT_EQ(t.Await("NO CARRIER\r\n"), "bye\r\nNO CARRIER\r\n") << "data first, then the end";
  EXPECT_FALSE(t.Carrier());
  close(listener);
}

TEST(ModemCallsTest, AnswersACallerAfterS0RingsOrOnATA) {
  const int port = FreePort();
  EnvVar listen("QUOREL_MODEM_LISTEN", "127.0.0.1:" + std::to_string(port));
  Terminal t;
  ASSERT_EQ(t.Open(), ks::kOk);
  // S0=2 answers on the second ring, so the wait below allows 20 s of virtual time for both rings.
  t.Type("ATS0=2\r");
  t.Await("OK\r\n");

  int caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(port);
  ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(t.Await(kConnect, 20000), "\r\nRING\r\n\r\nRING\r\n\r\nCONNECT 2400\r\n");
  EXPECT_TRUE(t.Carrier());
  send(caller, "hi", 2, 0);
  EXPECT_EQ(t.Await("hi"), "hi");
  t.Type("yo");
  EXPECT_EQ(ReceiveWithin(caller, 2), "yo");
  close(caller);
  EXPECT_EQ(t.Await("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");

  // S0=0 turns off answering on rings, so the call keeps ringing until ATA is typed.
  t.Type("ATS0=0\r");
  t.Await("OK\r\n");
  caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(t.Await("RING\r\n"), "\r\nRING\r\n");
  t.Type("ATA\r");
  EXPECT_EQ(t.Await(kConnect), "ATA\r\r\nCONNECT 2400\r\n");
  close(caller);
}

// The diagnostics log pointed at a scratch file while the object lives.
struct LogCapture {
  LogCapture() { kit::ReopenLog(path.c_str()); }
  ~LogCapture() { kit::ReopenLog(nullptr); }
  // path is declared after dir, so dir is built before dir.path() is read to form it.
  std::string Text() const { return dir.Read("log"); }
  testing_support::ScratchDir dir;
  std::string path = dir.path() + "/log";
};

TEST(ModemCallsTest, ListensOnLoopbackUnlessAnAddressIsWrittenOut) {
  const int port = FreePort();
  {
    LogCapture log;
    EnvVar listen("QUOREL_MODEM_LISTEN", ":" + std::to_string(port));
    EXPECT_EQ(modem::ListenSettingProblem(), "");
    Terminal t;
    ASSERT_EQ(t.Open(), ks::kOk);
    EXPECT_NE(log.Text().find("modem: answering calls on 127.0.0.1:" + std::to_string(port) + "\n"), std::string::npos)
        << log.Text();
    int caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(t.Await("RING\r\n"), "\r\nRING\r\n");
    close(caller);
  }
  // Each of these is rejected: a value with no port, a name, port 0, a port above 65535, a service
  // name, and an empty port. ListenSettingProblem names the setting and its value, yet opening the
  // port still succeeds.
  for (const char* bad : {"2323", "localhost", ":0", ":65536", "127.0.0.1:telnet", ":"}) {
    SCOPED_TRACE(bad);
    LogCapture log;
    EnvVar listen("QUOREL_MODEM_LISTEN", bad);
    EXPECT_NE(modem::ListenSettingProblem().find(std::string("QUOREL_MODEM_LISTEN=") + bad + ": expected"),
              std::string::npos);
    Terminal t;
    ASSERT_EQ(t.Open(), ks::kOk) << "the modem works, it only takes no calls";
    EXPECT_NE(log.Text().find("modem: not answering calls: QUOREL_MODEM_LISTEN="), std::string::npos) << log.Text();
  }
}

// Resident memory of this process in bytes.
long ResidentBytes() {
  // The second field of statm is the resident page count. With 4096-byte pages, 2000 resident
  // pages give 8192000 bytes.
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

TEST(ModemCallsTest, ATelnetPeerThatAsksAndNeverReadsCannotGrowTheModem) {
  PeerCall c;
  ASSERT_TRUE(c.Connect());
  Terminal& t = c.t;
  const int far = c.far;
  const long before = ResidentBytes();
  // 32 << 20 is 33554432 bytes. Each chunk grows to 65538 bytes, 21846 requests of 3 bytes each,
  // so about 512 sends are made.
  constexpr size_t kFlood = 32u << 20;
  std::atomic<bool> sent{false};
  std::thread flood([&] {
    std::string chunk;
    while (chunk.size() < 65536) chunk += "\xff\xfd\x01";  // DO ECHO, refused every time
    for (size_t total = 0; total < kFlood; total += chunk.size())
      if (send(far, chunk.data(), chunk.size(), MSG_NOSIGNAL) != ssize_t(chunk.size())) break;
    sent = true;
  });
  // The modem reads it all; its answers are never read.
  for (int i = 0; i < 200000 && !sent; ++i) t.kit.host().Idle();
  flood.join();
  EXPECT_TRUE(sent);
  // The modem's growth must stay under 8 << 20 bytes, 8 MiB, a quarter of what was sent.
  EXPECT_LT(ResidentBytes() - before, 8L << 20) << "32 MB of requests, answers held without limit";
}

TEST(ModemCallsTest, ADirectoryThatIsAFifoFailsTheDialWithoutHanging) {
  testing_support::ScratchDir dir;
  const std::string fifo = dir.path() + "/fifo";
  // With no writer on the other end, opening or reading a fifo can block, so the dial must fail
  // after checking what kind of file it is.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  LogCapture log;
  EnvVar book("QUOREL_MODEM_DIRECTORY", fifo);
  Terminal t;
  ASSERT_EQ(t.Open(), ks::kOk);
  t.Type("ATDT5550123\r");
  EXPECT_NE(t.Await("NO CARRIER\r\n").find("NO CARRIER"), std::string::npos);
  EXPECT_NE(log.Text().find("directory not read: " + fifo + ": not a regular file"), std::string::npos) << log.Text();
}

TEST(ModemCallsTest, SpeaksTelnetWhenTheFarEndDoes) {
  PeerCall c;
  ASSERT_TRUE(c.Connect());
  Terminal& t = c.t;
  const int far = c.far;
  const std::string doBinary("\xff\xfd\x00", 3), willEcho = "\xff\xfb\x01";
  // The far end opens with DO BINARY and WILL ECHO, followed by data that contains a doubled FF.
  std::string opening = doBinary + willEcho + "hi\xff\xff";
  send(far, opening.data(), opening.size(), 0);
  // The doubled FF reaches the terminal as a single FF byte.
  EXPECT_EQ(t.Await("hi\xff"), "hi\xff");
  EXPECT_EQ(ReceiveWithin(far, 6), std::string("\xff\xfb\x00\xff\xfd\x01", 6)) << "WILL BINARY, DO ECHO";
  t.Type("\xff");
  // An FF typed at the terminal goes out doubled once telnet is in use.
  EXPECT_EQ(ReceiveWithin(far, 2), "\xff\xff");
}

TEST(ModemCallsTest, TheStandAloneModemServesAPty) {
  testing_support::ScratchDir dir;
  const std::string link = dir.path() + "/modem";
  pid_t pid = fork();
  if (pid == 0) {
    std::string prog = testing_support::BuildDir() + "/quorel-modem";
    // If exec fails, the child exits with 127.
    execl(prog.c_str(), prog.c_str(), "--link", link.c_str(), nullptr);
    _exit(127);
  }
  struct stat st;
  // The parent waits up to 200 steps of 10 ms, 2 s of real time, for the program to create its
  // link.
  for (int i = 0; i < 200 && lstat(link.c_str(), &st) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EnvVar lockDir("QUOREL_LOCK_DIR", dir.path());
  EnvVar com2("QUOREL_COM2", link);
  {
    Terminal t(2);
    ASSERT_EQ(t.Open(), ks::kOk);
    t.Type("AT\r");
    EXPECT_EQ(t.Await("OK\r\n"), "AT\r\r\nOK\r\n");
    int port = 0;
    int listener = testing_support::LoopbackListener(&port);
    kit::LineParameters p;
    p.baudRate = 1200;
    // The speed set on the pty shows up in the CONNECT result code as 1200.
    t.kit.serial().SetLineParameters(2, p);
    t.Type("ATDT127.0.0.1:" + std::to_string(port) + "\r");
    EXPECT_NE(t.Await("CONNECT 1200\r\n").find("CONNECT 1200"), std::string::npos) << "the speed set on the pty";
    int far = AcceptWithin(listener);
    ASSERT_GE(far, 0);
    send(far, "!\xff", 2, 0);
    EXPECT_EQ(t.Await("!\xff"), "!\xff") << "an FF through the pty's error marking";
    close(far);
    EXPECT_NE(t.Await("NO CARRIER").find("NO CARRIER"), std::string::npos);
    close(listener);
  }
  // By this point the Terminal has gone out of scope and closed its port. On SIGTERM the program
  // must exit with status 0 and remove the link.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link is removed";
}

}  // namespace
