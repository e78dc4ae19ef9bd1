// The serial kit on real lines: a pty for the device path (termios, codes, locks, data,
// a device that vanishes) and a loopback socket for tcp:HOST:PORT.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/kit.hh"
#include "kit/serial/serial.hh"
#include "kit/serial/serial_lock.hh"
#include "kit/serial/serial_termios.hh"
#include "kit/host/virtual_host.hh"
#include "kit/serial/serial_line.hh"
#include "modem/modem_line.hh"
#include "support/env_var.hh"
#include "support/paths.hh"

namespace {

using testing_support::EnvVar;

namespace ks = kit::serial;
using kit::LineParameters;

// The port opens the slave by its path, and the test plays the far end on the master. The master
// is non-blocking so that Read can poll and give up on time.
struct Pty {
  Pty() {
    char name[128];
    openpty(&master, &slave, name, nullptr, nullptr);
    path = name;
    fcntl(master, F_SETFL, O_NONBLOCK);
  }
  ~Pty() {
    if (master >= 0) close(master);
    close(slave);
  }
  // What the far end has received within about ms milliseconds.
  std::string Read(size_t want, int ms = 2000) {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Polls in 20 ms slices until want bytes have come or the time is up, so a short result means
    // the bytes never came.
    while (got.size() < want && std::chrono::steady_clock::now() < end) {
      pollfd p{master, POLLIN, 0};
      poll(&p, 1, 20);
      char buf[1024];
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) got.append(buf, size_t(n));
    }
    return got;
  }
  // A test that closes master sets it to -1, which the destructor checks so it is not closed
  // twice.
  int master = -1, slave = -1;
  std::string path;
};

// Members are built in declaration order: the scratch directory before the lock-directory variable
// points at it, and the pty before COM2 names its path. All of them come ahead of the kit.
class SerialPortTest : public ::testing::Test {
 protected:
  testing_support::ScratchDir dir;
  EnvVar lockDir{"QUOREL_LOCK_DIR", dir.path()};
  Pty pty;
  EnvVar com2{"QUOREL_COM2", pty.path};
  kit::HeadlessKit kit;
  // A reference into kit, which is declared just above and so is built first.
  kit::SerialKit& serial = kit.serial();

  // Each idle step then waits up to 2 ms of real time, short enough for the polling loops below.
  void SetUp() override { kit.vhost().realMsPerIdle = 2; }
  // The second argument is the receive ring size, 1000 bytes here, as the flood test shows by
  // filling it.
  int Open(int port = 2) { return serial.OpenPort(port, 1000, 256, 0, 0x2F8); }
  // Bytes the port has received, waiting up to about two seconds of real time for want of them.
  std::string Receive(size_t want) {
    // Up to 1000 rounds of reading and idling, about two seconds at 2 ms a step.
    std::string got;
    for (int i = 0; i < 1000 && got.size() < want; ++i) {
      uint8_t buf[256];
      int taken = 0, waiting = 0;
      uint16_t status = 0;
      // taken is how many of up to 256 bytes were copied, and only those are appended.
      serial.ReadBlock(2, int(sizeof buf), buf, &taken, &waiting, &status);
      got.append(reinterpret_cast<char*>(buf), size_t(taken));
      if (got.size() < want) kit.host().Idle();
    }
    return got;
  }
};

// For each parameter set, the termios the driver holds must show the speed, size, parity, stop
// bits and flow flags asked for. Reading back must return the same set.
TEST_F(SerialPortTest, LineParametersReachTheDriverAndReadBack) {
  ASSERT_EQ(Open(), ks::kOk);
  struct Case {
    LineParameters p;
    speed_t speed;
    tcflag_t size;
    bool parenb, parodd, cmspar, cstopb, crtscts, ixon, ixoff;
  };
  // Fields by position are rate, parity (0 none, 1 even, 2 odd, 3 mark, 4 space), data bits and
  // stop bits. Next come softFlowA (IXON), softFlowB (IXOFF), two fields left at 0, and ctsFlow
  // (CRTSCTS).
  const Case cases[] = {
      {{110, 0, 8, 1}, B110, CS8, false, false, false, false, false, false, false},
      {{150, 0, 8, 1}, B150, CS8, false, false, false, false, false, false, false},
      {{300, 0, 8, 1}, B300, CS8, false, false, false, false, false, false, false},
      {{600, 0, 8, 1}, B600, CS8, false, false, false, false, false, false, false},
      {{1200, 0, 8, 1}, B1200, CS8, false, false, false, false, false, false, false},
      {{2400, 0, 8, 1}, B2400, CS8, false, false, false, false, false, false, false},
      {{4800, 0, 8, 1}, B4800, CS8, false, false, false, false, false, false, false},
      {{9600, 0, 8, 1}, B9600, CS8, false, false, false, false, false, false, false},
      {{19200, 0, 8, 1}, B19200, CS8, false, false, false, false, false, false, false},
      {{2400, 1, 7, 1}, B2400, CS7, true, false, false, false, false, false, false},   // even
      {{2400, 2, 7, 1}, B2400, CS7, true, true, false, false, false, false, false},    // odd
      {{2400, 3, 7, 1}, B2400, CS7, true, true, true, false, false, false, false},     // mark
      {{2400, 4, 7, 1}, B2400, CS7, true, false, true, false, false, false, false},    // space
      {{2400, 0, 5, 2}, B2400, CS5, false, false, false, true, false, false, false},
      {{2400, 0, 6, 1}, B2400, CS6, false, false, false, false, false, false, false},
      {{2400, 0, 8, 1, 1, 1}, B2400, CS8, false, false, false, false, false, true, true},  // XON/XOFF
      {{2400, 0, 8, 1, 1, 0}, B2400, CS8, false, false, false, false, false, true, false},
      {{2400, 0, 8, 1, 0, 0, 0, 0, 1}, B2400, CS8, false, false, false, false, true, false, false},  // CTS
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.baudRate << " " << c.p.parity << " " << c.p.dataBits << " "
                                    << c.p.stopBits << " flow " << int(c.p.softFlowA) << int(c.p.softFlowB)
                                    << int(c.p.ctsFlow));
    ASSERT_EQ(serial.SetLineParameters(2, c.p), ks::kOk);
    termios t;
    ASSERT_EQ(tcgetattr(pty.master, &t), 0);  // the line as the driver holds it
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    // Newer kernels hold a pty at 8 data bits without parity; what was asked for or that.
    bool forced = (t.c_cflag & CSIZE) == CS8 && !(t.c_cflag & PARENB);
    if (!forced) {
      EXPECT_EQ(t.c_cflag & CSIZE, c.size);
      EXPECT_EQ(bool(t.c_cflag & PARENB), c.parenb);
    }
    EXPECT_EQ(bool(t.c_cflag & PARODD), c.parodd);
    EXPECT_EQ(bool(t.c_cflag & CMSPAR), c.cmspar);
    EXPECT_EQ(bool(t.c_cflag & CSTOPB), c.cstopb);
    EXPECT_EQ(bool(t.c_cflag & CRTSCTS), c.crtscts);
    EXPECT_EQ(bool(t.c_iflag & IXON), c.ixon);
    EXPECT_EQ(bool(t.c_iflag & IXOFF), c.ixoff);
    // Raw: nothing processed, nothing echoed, no signals; receiving on, modem lines ignored for open.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
    // Read back is what the driver holds.
    LineParameters want = c.p;
    if (forced) want.dataBits = 8, want.parity = 0;
    LineParameters back;
    ASSERT_EQ(serial.GetLineParameters(2, &back), ks::kOk);
    EXPECT_EQ(back, want);
  }
}

// Every rate in kRates, with every parity, size, stop count and flow combination, converts to
// termios and back unchanged. The three flow bits give softFlowA, softFlowB and ctsFlow, so flow 5
// (binary 101) sets A and CTS.
TEST(SerialTermiosTest, EveryParameterSetRoundTrips) {
  for (uint16_t baud : ks::kRates)
    for (uint16_t parity = 0; parity <= 4; ++parity)
      for (uint16_t bits = 5; bits <= 8; ++bits)
        for (uint16_t stop = 1; stop <= 2; ++stop)
          for (int flow = 0; flow < 8; ++flow) {
            LineParameters p{baud, parity, bits, stop, uint8_t(flow & 1), uint8_t(flow >> 1 & 1), 0, 0,
                             uint8_t(flow >> 2 & 1)};
            termios t{};
            ASSERT_TRUE(kit::ToTermios(p, &t));
            ASSERT_EQ(kit::FromTermios(t), p) << baud << " " << parity << " " << bits << " " << stop << " " << flow;
          }
  // Mark and space parity are the stick-parity forms.
  struct Case {
    uint16_t parity;
    tcflag_t bits;
  };
  // c_cflag starts with all three parity bits set, so each row shows ToTermios clears stale ones
  // before setting its own.
  const Case cases[] = {{0, 0}, {1, PARENB}, {2, PARENB | PARODD}, {3, PARENB | CMSPAR | PARODD}, {4, PARENB | CMSPAR}};
  for (const Case& c : cases) {
    termios t{};
    t.c_cflag = PARENB | PARODD | CMSPAR;  // left over from before
    kit::ToTermios(LineParameters{2400, c.parity, 7, 1}, &t);
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.bits) << c.parity;
  }
  termios t{};
  // A rate ToTermios does not support returns false.
  EXPECT_FALSE(kit::ToTermios(LineParameters{38400, 0, 8, 1}, &t));
}

// A zero or unlisted rate, parity 5, 4 or 9 data bits and 3 stop bits are each kBadArgument, and
// the line keeps the good settings.
TEST_F(SerialPortTest, OutOfRangeParametersChangeNothing) {
  ASSERT_EQ(Open(), ks::kOk);
  const LineParameters good{9600, 0, 8, 2, 1, 1};
  ASSERT_EQ(serial.SetLineParameters(2, good), ks::kOk);
  const LineParameters bad[] = {{0, 0, 8, 1}, {12345, 0, 8, 1}, {2400, 5, 8, 1},
                                {2400, 0, 4, 1}, {2400, 0, 9, 1}, {2400, 0, 8, 3}};
  for (const LineParameters& p : bad) EXPECT_EQ(serial.SetLineParameters(2, p), ks::kBadArgument);
  LineParameters back;
  serial.GetLineParameters(2, &back);
  EXPECT_EQ(back, good);
}

TEST_F(SerialPortTest, SingleParametersByNumber) {
  ASSERT_EQ(Open(), ks::kOk);
  // Values a pty keeps on every kernel.
  ASSERT_EQ(serial.SetLineParameters(2, LineParameters{9600, 0, 8, 2, 1, 0, 0, 0, 1}), ks::kOk);
  // Parameters 1 to 9 come back as encoded values, not the raw settings: 9600 baud reads as 7.
  const int want[] = {7, 0, 3, 1, 1, 0, 0, 0, 1};
  for (int n = 1; n <= 9; ++n) {
    int v = -1;
    EXPECT_EQ(serial.GetLineParameter(2, n, &v), ks::kOk);
    EXPECT_EQ(v, want[n - 1]) << "parameter " << n;
  }
  int v;
  // Numbers outside 1 to 9 are kBadArgument.
  EXPECT_EQ(serial.GetLineParameter(2, 0, &v), ks::kBadArgument);
  EXPECT_EQ(serial.GetLineParameter(2, 10, &v), ks::kBadArgument);
}

// The device's own settings, canonical mode with echo at 4800 baud, must all return at close
// despite the 300 baud, even parity, 7-bit, 2-stop line set meanwhile.
TEST_F(SerialPortTest, ClosingGivesTheDeviceItsOwnSettingsBack) {
  termios before;
  tcgetattr(pty.slave, &before);
  before.c_lflag |= ICANON | ECHO;
  cfsetspeed(&before, B4800);
  tcsetattr(pty.slave, TCSANOW, &before);
  ASSERT_EQ(Open(), ks::kOk);
  serial.SetLineParameters(2, LineParameters{300, 1, 7, 2});
  EXPECT_EQ(serial.ClosePort(2), ks::kOk);
  termios after;
  tcgetattr(pty.slave, &after);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO));
  EXPECT_EQ(cfgetospeed(&after), speed_t(B4800));
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

// Ports 0 and 5 are kInvalidPortNumber. A missing path, a regular file, an empty setting and a tcp
// spec lacking host or port are kInvalidPort, and no failed open leaves port 3 open.
TEST_F(SerialPortTest, OpenResultCodes) {
  std::ofstream(dir.path() + "/plain") << "x";
  struct Case {
    int port;
    const char* line;  // QUOREL_COM3, or null to leave it
    int code;
  };
  const std::string missing = dir.path() + "/no-such-tty", plain = dir.path() + "/plain";
  const Case cases[] = {
      {0, nullptr, ks::kInvalidPortNumber}, {5, nullptr, ks::kInvalidPortNumber},
      {3, missing.c_str(), ks::kInvalidPort}, {3, plain.c_str(), ks::kInvalidPort},
      {3, "", ks::kInvalidPort},              {3, "tcp:localhost", ks::kInvalidPort},
      {3, "tcp::23", ks::kInvalidPort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.port << " " << (c.line ? c.line : "-"));
    // optional lets a row leave the variable alone while the others set it for just that row.
    std::optional<EnvVar> env;
    if (c.line) env.emplace("QUOREL_COM3", c.line);
    EXPECT_EQ(serial.OpenPort(c.port, 1000, 256, 0, 0), c.code);
    EXPECT_FALSE(serial.IsOpen(3));
  }
  {
    EnvVar env("QUOREL_COM3", missing);
    serial.OpenPort(3, 1000, 256, 0, 0);
    // ErrorText keeps the system's message for the failed open.
    EXPECT_NE(serial.ErrorText(3).find("No such file"), std::string::npos) << serial.ErrorText(3);
  }
  EXPECT_EQ(Open(), ks::kOk);
  EXPECT_EQ(Open(), ks::kAlreadyOpen);
  // A second program on the same device: our lock (and TIOCEXCL for non-root users) keeps it out.
  kit::HeadlessKit other;
  EXPECT_EQ(other.serial().OpenPort(2, 1000, 256, 0, 0), ks::kCannotOpen);
}

TEST_F(SerialPortTest, LockHeldByALiveProcessRefusesAndAStaleOneIsTakenOver) {
  // The lock lives in the scratch directory set as the lock directory in the fixture, under the
  // name LockFileName derives from the device path.
  const std::string lock = dir.path() + "/" + kit::LockFileName(pty.path);
  auto writeLock = [&](long pid) {
    char text[16];
    // The ASCII form: the pid right-aligned in ten characters, then a newline.
    snprintf(text, sizeof text, "%10ld\n", pid);
    std::ofstream(lock) << text;
  };
  writeLock(1);  // init is always alive
  EXPECT_EQ(Open(), ks::kCannotOpen);
  // The refusal names the process holding the lock.
  EXPECT_NE(serial.ErrorText(2).find("process 1"), std::string::npos) << serial.ErrorText(2);

  // A reaped child's pid is dead, so a lock naming it is stale and is taken over.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  writeLock(gone);
  ASSERT_EQ(Open(), ks::kOk);
  std::ifstream in(lock);
  long holder = 0;
  in >> holder;
  // Taking over writes this process's pid into the lock.
  EXPECT_EQ(holder, long(getpid()));
  serial.ClosePort(2);
  EXPECT_FALSE(std::ifstream(lock).good()) << "the lock goes with the port";
}

// A lock that reads as text is taken as ASCII even when it is four bytes long, like "  1\n";
// otherwise it is a raw 4-byte pid. A live pid in either form refuses the open, and a dead one is
// taken over.
TEST_F(SerialPortTest, LockFilesInAsciiAndBinaryForm) {
  const std::string lock = dir.path() + "/" + kit::LockFileName(pty.path);
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  // The native-order bytes of a 32-bit pid, the binary lock form.
  auto binary = [](int32_t pid) { return std::string(reinterpret_cast<const char*>(&pid), 4); };
  struct Case {
    std::string content;
    int code;
  };
  const Case cases[] = {
      {"  1\n", ks::kCannotOpen},  // four bytes, but ASCII
      {"1\n", ks::kCannotOpen},
      {binary(1), ks::kCannotOpen},
      {binary(gone), ks::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content));
    std::ofstream(lock) << c.content;
    EXPECT_EQ(Open(), c.code);
    // Closing and removing the lock reset both for the next row, even when the open failed.
    serial.ClosePort(2);
    std::remove(lock.c_str());
  }
}

TEST_F(SerialPortTest, BytesBothWaysWithTheDriversMarksUndone) {
  ASSERT_EQ(Open(), ks::kOk);
  uint8_t c;
  uint16_t status;
  EXPECT_EQ(serial.ReadChar(2, &c, &status), ks::kNothingWaiting);
  // The driver doubles a received FF to tell it from an error mark; the program sees one.
  ASSERT_EQ(write(pty.master, "A\xff" "B\xff\xff", 5), 5);
  // The port receives exactly the five bytes the far end wrote, FFs included; Receive stops once
  // it has at least four.
  EXPECT_EQ(Receive(4), "A\xff" "B\xff\xff");

  ASSERT_EQ(serial.SendChar(2, 'x'), ks::kOk);
  EXPECT_EQ(pty.Read(1), "x");

  // More than the transmit ring holds goes out whole.
  std::string block;
  for (int i = 0; i < 700; ++i) block.push_back(char('a' + i % 26));
  int tries = 0;
  // tries reports how many attempts the send took, at least one.
  EXPECT_EQ(serial.SendBlock(2, reinterpret_cast<const uint8_t*>(block.data()), 1, int(block.size()), 20, &tries),
            ks::kOk);
  EXPECT_GE(tries, 1);
  EXPECT_EQ(pty.Read(block.size()), block);
  // Positions count from 1.
  EXPECT_EQ(serial.SendBlock(2, reinterpret_cast<const uint8_t*>("0123456789"), 3, 5, 1, &tries), ks::kOk);
  // Positions 3 to 5, counted from 1, are "234", so the two numbers are the first and last
  // positions, both inclusive.
  EXPECT_EQ(pty.Read(3), "234");
}

TEST_F(SerialPortTest, ASplitMarkInANearlyFullRingWaitsWithoutSpinning) {
  // A receive ring of 2 leaves room for only one waiting byte, as the count below shows.
  ASSERT_EQ(serial.OpenPort(2, 2, 256, 0, 0), ks::kOk);
  // The driver gives A FF FF; the ring takes A and the first FF, and keeps its last byte free.
  ASSERT_EQ(write(pty.master, "A\xff", 2), 2);
  int waiting = 0;
  uint16_t status = 0;
  for (int i = 0; i < 500 && waiting < 1; ++i) {
    kit.host().Idle();
    serial.InputCount(2, &waiting, &status);
  }
  ASSERT_EQ(waiting, 1);
  // Polling the descriptor for what is not read now would make these idle steps return at once.
  kit.vhost().realMsPerIdle = 20;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) kit.host().Idle();
  // Ten steps at 20 ms must take at least 150 ms, so each step really waited.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  kit.vhost().realMsPerIdle = 2;
  // Reading frees the ring, and the rest of the FF pair then arrives as a single FF after A.
  EXPECT_EQ(Receive(2), "A\xff");
}

// Five bytes are counted as waiting, then DiscardInput empties the ring so nothing is left to
// read.
TEST_F(SerialPortTest, InputCountAndDiscards) {
  ASSERT_EQ(Open(), ks::kOk);
  ASSERT_EQ(write(pty.master, "hello", 5), 5);
  int waiting = 0;
  uint16_t status = 0;
  for (int i = 0; i < 200 && waiting < 5; ++i) {
    serial.InputCount(2, &waiting, &status);
    if (waiting < 5) kit.host().Idle();
  }
  EXPECT_EQ(waiting, 5);
  EXPECT_EQ(serial.DiscardInput(2), ks::kOk);
  serial.InputCount(2, &waiting, &status);
  EXPECT_EQ(waiting, 0);
  uint8_t c;
  EXPECT_EQ(serial.ReadChar(2, &c, &status), ks::kNothingWaiting);
}

// More than the receive ring holds waits in the driver: the ring fills, nothing is lost and
// no overrun is reported.
TEST_F(SerialPortTest, AFloodBeyondTheReceiveRingIsHeldBackNotLost) {
  ASSERT_EQ(Open(), ks::kOk);
  std::string flood;
  for (int i = 0; i < 3000; ++i) flood.push_back(char(i % 251));  // no FF: the driver would double it
  ASSERT_EQ(write(pty.master, flood.data(), flood.size()), ssize_t(flood.size()));
  int waiting = 0;
  uint16_t status = 0;
  for (int i = 0; i < 500 && waiting < 1000; ++i) {
    kit.host().Idle();
    serial.InputCount(2, &waiting, &status);
  }
  // The 1000-byte ring fills exactly, and the other 2000 bytes stay in the driver.
  EXPECT_EQ(waiting, 1000) << "the ring is full";
  EXPECT_EQ(status & ks::kOverflow, 0);
  EXPECT_FALSE(serial.ModemLineStatus(2).line & ks::kOverrunSeen);
  // All 3000 bytes come through in order as the ring is read down.
  EXPECT_EQ(Receive(flood.size()), flood);
}

// What flow control holds back can be dropped: it never reaches the far end.
TEST_F(SerialPortTest, DiscardOutputDropsWhatIsHeldBack) {
  // Before open the port is kNotOpen, while port 5 is no port at all.
  EXPECT_EQ(serial.DiscardOutput(2), ks::kNotOpen);
  EXPECT_EQ(serial.DiscardOutput(5), ks::kInvalidPortNumber);
  ASSERT_EQ(Open(), ks::kOk);
  ASSERT_EQ(tcflow(pty.slave, TCOOFF), 0);  // output stopped, as an XOFF from the far end does
  for (char c : std::string("held")) ASSERT_EQ(serial.SendChar(2, uint8_t(c)), ks::kOk);
  kit.host().Idle();
  EXPECT_FALSE(serial.ModemLineStatus(2).line & ks::kTransmitRoom);
  EXPECT_EQ(serial.DiscardOutput(2), ks::kOk);
  // After the discard the transmitter reports idle at once, though output is still stopped.
  EXPECT_TRUE(serial.ModemLineStatus(2).line & ks::kTransmitIdle);
  ASSERT_EQ(tcflow(pty.slave, TCOON), 0);
  ASSERT_EQ(serial.SendChar(2, 'z'), ks::kOk);
  EXPECT_EQ(pty.Read(1), "z") << "the held bytes would come first";
}

// Closing the master makes the device vanish. Reads report kLost within the error mask and keep
// reporting it, sends fail with kLineLost, and the line status shows kLineGone.
TEST_F(SerialPortTest, AVanishedDeviceIsALineErrorAndIsNoLongerPolled) {
  ASSERT_EQ(Open(), ks::kOk);
  close(pty.master);
  pty.master = -1;
  uint8_t c;
  uint16_t status = 0;
  EXPECT_EQ(serial.ReadChar(2, &c, &status), ks::kNothingWaiting);
  EXPECT_TRUE(status & ks::kLost);
  EXPECT_TRUE(status & ks::kErrorMask);
  serial.ReadChar(2, &c, &status);
  EXPECT_TRUE(status & ks::kLost) << "stays reported";
  EXPECT_FALSE(serial.ErrorText(2).empty());
  EXPECT_EQ(serial.SendChar(2, 'x'), ks::kLineLost);
  EXPECT_TRUE(serial.ModemLineStatus(2).line & ks::kLineGone);
  // A dead descriptor that kept waking poll() would make these idle steps return at once.
  kit.vhost().realMsPerIdle = 20;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) kit.host().Idle();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

// A burst typed while the modem is still answering a command waits in a full ring, not lost.
TEST(SerialModemTest, ABurstIntoAFullRingIsQueuedNotLost) {
  EnvVar com1("QUOREL_COM1", "modem");
  // COM1 set to "modem" opens through modem::OpenModemLine. A 4-byte receive ring is far smaller
  // than the echo and the replies to two commands, so they must wait and come through as the ring
  // is read.
  kit::SetModemLineOpener(modem::OpenModemLine);
  kit::HeadlessKit k;
  kit::SerialKit& serial = k.serial();
  ASSERT_EQ(serial.OpenPort(1, 1000, 4, 0, 0), ks::kOk);
  // Sets register S7 to 33 and then queries it, so "033" in the reply shows both commands were
  // taken whole.
  const std::string typed = "ATS7=33\rATS7?\r";
  for (char c : typed) EXPECT_EQ(serial.SendChar(1, uint8_t(c)), ks::kOk) << c;
  std::string got;
  // Each round drains what is waiting, then idles so the modem can go on. It stops once 033 is
  // seen or after 100 rounds.
  for (int i = 0; i < 100 && got.find("033") == std::string::npos; ++i) {
    uint8_t c;
    uint16_t status;
    while (serial.ReadChar(1, &c, &status) == ks::kOk) got.push_back(char(c));
    k.host().Idle();
  }
  EXPECT_NE(got.find("ATS7?\r"), std::string::npos) << got;
  EXPECT_NE(got.find("033"), std::string::npos) << got;
}

// A tcp: line connects to the loopback listener. Carrier stands while the connection does, FF
// passes both ways unmarked, and the far end closing gives kLost and drops carrier.
TEST(SerialTcpTest, ARawStreamWithCarrierWhileItStands) {
  int port = 0;
  int listener = testing_support::LoopbackListener(&port);
  EnvVar com3("QUOREL_COM3", "tcp:127.0.0.1:" + std::to_string(port));
  kit::HeadlessKit k;
  k.vhost().realMsPerIdle = 2;
  kit::SerialKit& serial = k.serial();
  ASSERT_EQ(serial.OpenPort(3, 1000, 256, 0, 0), ks::kOk);
  int far = accept(listener, nullptr, nullptr);
  ASSERT_GE(far, 0);
  EXPECT_TRUE(serial.ModemLineStatus(3).modem & ks::kCarrier);

  // No FF doubling applies on this line: one FF goes out as one byte.
  serial.SendChar(3, 0xFF);
  char got = 0;
  ASSERT_EQ(recv(far, &got, 1, 0), 1);
  EXPECT_EQ(uint8_t(got), 0xFF) << "sent as it is";
  ASSERT_EQ(send(far, "\xff" "z", 2, 0), 2);
  std::string in;
  for (int i = 0; i < 500 && in.size() < 2; ++i) {
    uint8_t c;
    uint16_t st;
    if (serial.ReadChar(3, &c, &st) == ks::kOk) in.push_back(char(c));
    else k.host().Idle();
  }
  EXPECT_EQ(in, "\xff" "z");

  close(far);
  uint16_t status = 0;
  // Reads until kLost shows, idling between tries, for up to 500 rounds.
  for (int i = 0; i < 500 && !(status & ks::kLost); ++i) {
    uint8_t c;
    serial.ReadChar(3, &c, &status);
    k.host().Idle();
  }
  EXPECT_TRUE(status & ks::kLost);
  EXPECT_FALSE(serial.ModemLineStatus(3).modem & ks::kCarrier);
  // The next open connects afresh.
  EXPECT_EQ(serial.OpenPort(3, 1000, 256, 0, 0), ks::kOk);
  close(listener);
}

// A far end that never answers the connect: the wait is the host's, so keys and the screen are
// served meanwhile, and it gives up after 3 s.
TEST(SerialTcpTest, AConnectThatHangsWaitsInTheHost) {
  // A listener whose queue is full drops further calls unanswered.
  int port = 0;
  // The listener never accepts, so sixteen pending calls are expected to fill its backlog. The
  // callers stay open to the end so that the queue stays full.
  int listener = testing_support::LoopbackListener(&port);
  std::vector<int> callers;
  for (int i = 0; i < 16; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    callers.push_back(fd);
  }
  EnvVar com3("QUOREL_COM3", "tcp:127.0.0.1:" + std::to_string(port));
  kit::HeadlessKit k;
  int idles = 0;
  // Counting idle callbacks shows the host kept running its idle loop while the connect waited.
  k.vhost().onIdle = [&idles] { ++idles; };
  // Millis is the host's clock, and the open must give up between 2.9 and 3.2 s of it.
  int64_t start = k.vhost().Millis();
  EXPECT_EQ(k.serial().OpenPort(3, 1000, 256, 0, 0), ks::kCannotOpen);
  EXPECT_GE(k.vhost().Millis() - start, 2900);
  EXPECT_LE(k.vhost().Millis() - start, 3200);
  EXPECT_GT(idles, 0);
  EXPECT_NE(k.serial().ErrorText(3).find("timed out"), std::string::npos) << k.serial().ErrorText(3);
  for (int fd : callers) close(fd);
  close(listener);
}

TEST(SerialTcpTest, ARefusedConnectionCannotOpen) {
  int port = 0;
  // Closing the listener at once leaves a port nobody listens on, so the connect is refused.
  close(testing_support::LoopbackListener(&port));
  EnvVar com3("QUOREL_COM3", "tcp:127.0.0.1:" + std::to_string(port));
  kit::HeadlessKit k;
  EXPECT_EQ(k.serial().OpenPort(3, 1000, 256, 0, 0), ks::kCannotOpen);
  EXPECT_NE(k.serial().ErrorText(3).find("refused"), std::string::npos) << k.serial().ErrorText(3);
}

}  // namespace
