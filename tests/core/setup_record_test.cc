/*
 * Tests the 215-byte communication set-up record and the code that loads it from QUOREL.DAT and
 * saves it there. The first tests need no app: they encode a record that has a distinct value in
 * every field, then read each field back at its byte offset. They also check the defaults and
 * check that the value-to-text helpers handle out-of-range input. The fixture tests run LoadSetup
 * and then SaveSetup on a HeadlessApp, watching status row 25, the tone count and the virtual
 * clock, then checking the file on disk. The safety tests add DOS fault hooks and special files,
 * then check that each file keeps its mode and contents after saves.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <utility>

#include "app/setup.hh"
#include "core/setup_file.hh"
#include "support/headless_app.hh"

using namespace quorel;
using testing_support::HeadlessApp;

namespace {

// Builds a little-endian number from size bytes starting at off, walking from the highest byte
// down so each shift makes room for the next lower byte. For example, bytes 02 01 at offset 1 give
// 0x0102. There is no bounds check, so off + size must lie within b.
uint32_t ReadLE(const std::string& b, size_t off, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | uint8_t(b[off + size_t(i)]);
  return v;
}

// A record where every field holds a distinct value.
CommSetup DistinctSetup() {
  // Each numeric value uses bytes that appear nowhere else in the record, so a field written at
  // the wrong offset or with the wrong width shows up as a mismatch.
  CommSetup s;
  s.reserved0 = 7;
  s.portNumber = 0x0102;
  s.baudIndex = 0x0304;
  s.wordLengthIndex = 0x0506;
  s.stopBitsIndex = 0x0708;
  s.parityIndex = 0x090A;
  s.handshakeIndex = 0x0B0C;
  s.emulationIndex = 0x0D0E;
  s.terminalEcho = 0x0F10;
  s.addLinefeed = 0x1112;
  s.printerPort = 0x1314;
  // String fields are checked twice: once through their length byte in the offset table (3 for
  // LOG), and once through their text.
  s.logFileName.Assign("LOG");
  s.autoDisconnect = 0x15;
  s.screenSaverSeconds = 0x16171819;
  s.phonebookDirectory.Assign("PB\\");
  s.reservedText.Assign("R");
  // Exactly 16 characters, which fills the password's capacity, so its length byte reads 16.
  s.masterPassword.Assign("0123456789ABCDEF");
  s.serialEnabled = 0x1A;
  s.reservedFlag1 = 0x1B;
  s.reservedFlag2 = 0x1C;
  s.transferProtocol = 0x1D1E;
  s.maxRetries = 0x1F20;
  s.autoModemSetup = 0x21;
  s.ringsToAnswer = 0x2223;
  s.dialToneWait = 0x2425;
  s.carrierWait = 0x2627;
  s.commaPause = 0x2829;
  s.carrierRecognize = 0x2A2B;
  s.carrierLossHangup = 0x2C2D;
  s.dialMethod = 0x2E2F;
  s.reservedWord = 0x3031;
  s.speakerMode = 0x3233;
  s.modulation1200 = 0x3435;
  s.lineType = 0x3637;
  s.localAreaCode = 0x3839;
  s.addLongDistanceOne = 0x3A;
  s.portAddress = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
  return s;
}

}  // namespace

TEST(SetupRecord, EveryFieldAtItsOffset) {
  auto bytes = EncodeSetup(DistinctSetup());
  std::string b(bytes.begin(), bytes.end());
  // 215 is the fixed record size, and every offset below falls inside it; the last field starts at
  // 213 and is 2 bytes wide.
  ASSERT_EQ(b.size(), 215u);
  struct Field {
    size_t offset;
    int size;
    uint32_t value;
  };
  // Each entry holds an offset, a width in bytes and the expected value. The gaps show each
  // string's capacity: logFileName's length byte is at 21 and its text runs from 22 to 85 (64
  // bytes). The strings at 91 and 124 each have 32 bytes of text, and masterPassword has 16 bytes
  // from 158 to 173.
  const Field fields[] = {
      {0, 1, 7},          {1, 2, 0x0102},     {3, 2, 0x0304},     {5, 2, 0x0506},     {7, 2, 0x0708},
      {9, 2, 0x090A},     {11, 2, 0x0B0C},    {13, 2, 0x0D0E},    {15, 2, 0x0F10},    {17, 2, 0x1112},
      {19, 2, 0x1314},    {21, 1, 3},         {86, 1, 0x15},      {87, 4, 0x16171819}, {91, 1, 3},
      {124, 1, 1},        {157, 1, 16},       {174, 1, 0x1A},     {175, 1, 0x1B},     {176, 1, 0x1C},
      {177, 2, 0x1D1E},   {179, 2, 0x1F20},   {181, 1, 0x21},     {182, 2, 0x2223},   {184, 2, 0x2425},
      {186, 2, 0x2627},   {188, 2, 0x2829},   {190, 2, 0x2A2B},   {192, 2, 0x2C2D},   {194, 2, 0x2E2F},
      {196, 2, 0x3031},   {198, 2, 0x3233},   {200, 2, 0x3435},   {202, 2, 0x3637},   {204, 2, 0x3839},
      {206, 1, 0x3A},     {207, 2, 0x3F8},    {209, 2, 0x2F8},    {211, 2, 0x3E8},    {213, 2, 0x2E8},
  };
  // The offset is printed with each failure because several entries expect values of the same
  // shape.
  for (const Field& f : fields) EXPECT_EQ(ReadLE(b, f.offset, f.size), f.value) << "offset " << f.offset;
  EXPECT_EQ(b.substr(22, 3), "LOG");
  EXPECT_EQ(b.substr(92, 3), "PB\\");
  EXPECT_EQ(b.substr(158, 16), "0123456789ABCDEF");
  // Decoding gives back the same bytes.
  auto again = EncodeSetup(DecodeSetup(bytes.data()));
  // Encoding the decoded record must reproduce all 215 bytes, not just the fields checked above.
  EXPECT_EQ(std::string(again.begin(), again.end()), b);
}

TEST(SetupRecord, Defaults) {
  CommSetup s;
  // The baud, word length, stop-bit and parity indices are checked as the settings they select
  // (2400 baud, 8 data bits, 1 stop bit, parity 0) rather than as raw numbers.
  SetDefaults(s);
  EXPECT_EQ(s.portNumber, 1);
  EXPECT_EQ(BaudRateOf(s.baudIndex), 2400);
  LineSettings l = DeriveLineSettings(s);
  EXPECT_EQ(l.baudRate, 2400);
  EXPECT_EQ(l.dataBits, 8);
  EXPECT_EQ(l.stopBits, 1);
  EXPECT_EQ(l.parity, 0);
  EXPECT_EQ(s.handshakeIndex, 0);
  EXPECT_EQ(s.emulationIndex, 0);
  EXPECT_EQ(s.terminalEcho, 1);
  EXPECT_EQ(s.addLinefeed, 1);
  EXPECT_EQ(s.printerPort, 1);
  EXPECT_EQ(s.logFileName.Text(), "MODEM.LOG");
  EXPECT_EQ(s.autoDisconnect, 1);
  EXPECT_EQ(s.screenSaverSeconds, 300);
  EXPECT_EQ(s.phonebookDirectory.Text(), "");
  EXPECT_EQ(s.masterPassword.Text(), "PLIMTO");
  EXPECT_EQ(s.serialEnabled, 1);
  EXPECT_EQ(s.transferProtocol, 1);
  EXPECT_EQ(s.maxRetries, 12);
  EXPECT_EQ(s.autoModemSetup, 0);
  EXPECT_EQ(s.ringsToAnswer, 0);
  EXPECT_EQ(s.dialToneWait, 2);
  EXPECT_EQ(s.carrierWait, 30);
  EXPECT_EQ(s.commaPause, 2);
  EXPECT_EQ(s.carrierRecognize, 6);
  EXPECT_EQ(s.carrierLossHangup, 14);
  EXPECT_EQ(s.dialMethod, 0);
  // The speaker, modulation and line-type defaults are checked through their display texts.
  EXPECT_EQ(SpeakerText(s.speakerMode), "ON until CD - MED");
  EXPECT_EQ(ModulationText(s.modulation1200), "BELL  212a");
  EXPECT_EQ(LineTypeText(s.lineType), "DIAL-UP");
  EXPECT_EQ(s.localAreaCode, 0);
  EXPECT_EQ(s.addLongDistanceOne, 0);
  EXPECT_EQ(s.portAddress, (std::array<uint16_t, 4>{0x3F8, 0x2F8, 0x3E8, 0x2E8}));
}

TEST(SetupRecord, ValueTextsOutsideTheirTablesNeverReadOutside) {
  // Index 99 is past the baud table, and each helper answers with a placeholder of its normal
  // width. BaudText pads "?" to five characters, PortText gives a bare "?", SpeakerText keeps 17
  // characters and BaudRateOf gives 0.
  EXPECT_EQ(BaudText(99), "?    ");
  EXPECT_EQ(PortText(-3), "?");
  EXPECT_EQ(SpeakerText(7).size(), 17u);
  EXPECT_EQ(BaudRateOf(99), 0);
  // The terminal's status line: each value keeps its width, "?" where it is outside its range.
  struct Line {
    LineSettings l;
    const char* format;
    const char* baud;
  };
  // Each case holds a LineSettings of baud, data bits, stop bits and parity, with its expected
  // texts. Parity 4 shows as S. The last two cases put every value out of range, including
  // negatives, so each position becomes "?" while the baud text stays five wide.
  const Line lines[] = {
      {{2400, 8, 1, 0}, "8-1-N", "2400 "},  {{19200, 5, 2, 4}, "5-2-S", "19200"},
      {{0, 305, 32767, 9}, "?-?-?", "?    "}, {{-7, 4, 0, -1}, "?-?-?", "?    "},
  };
  for (const Line& t : lines) {
    EXPECT_EQ(LineFormatText(t.l), t.format);
    EXPECT_EQ(BaudRateText(t.l.baudRate), t.baud);
  }
  PString<16> p;
  p.length = 200;  // a length byte above the capacity
  // Text clamps the stored length to the capacity, so a length byte of 200 yields 16 characters.
  EXPECT_EQ(p.Text().size(), 16u);
}

// Each test gets a fresh HeadlessApp whose dir is the working directory QUOREL.DAT is read from.
// Record returns that file's bytes as they are on disk.
class SetupFileTest : public ::testing::Test {
 protected:
  HeadlessApp h;
  std::string Record() { return h.dir.Read("QUOREL.DAT"); }
};

TEST_F(SetupFileTest, MissingFileGivesMessageAndDefaultsFile) {
  bool sawMessage = false;
  // onIdle runs while LoadSetup waits with the message on screen, which is the only moment the
  // message can be seen.
  h.kit.vhost().onIdle = [&] {
    if (h.Row(25).find("Communication Set-up File Missing!  Defaults values assigned.") != std::string::npos)
      sawMessage = true;
  };
  int64_t t0 = h.kit.vhost().Millis();
  LoadSetup(h.app);
  EXPECT_TRUE(sawMessage);
  // The virtual time spent inside LoadSetup measures how long the message stays up.
  int64_t shown = h.kit.vhost().Millis() - t0;
  EXPECT_GE(shown, 900);   // 18 ticks, about a second
  EXPECT_LE(shown, 1300);
  // A missing file sounds a tone; a file that is merely too short does not, as the next test
  // checks.
  EXPECT_GT(h.ToneCount(), 0u);
  EXPECT_EQ(Record().size(), 215u);
  EXPECT_EQ(h.app.setup.masterPassword.Text(), "PLIMTO");
  EXPECT_EQ(h.app.lineSettings.baudRate, 2400);
  struct stat st;
  ASSERT_EQ(stat("QUOREL.DAT", &st), 0);
  // The new file is created with owner-only permissions 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(h.Row(25), std::string(80, ' '));  // the message is gone again
}

TEST_F(SetupFileTest, ShortFileIsReplacedSilently) {
  // 100 bytes is less than one 215-byte record, so the contents are ignored. Defaults load with no
  // tone, and a full-size record replaces the file.
  h.dir.Write("QUOREL.DAT", std::string(100, 'x'));
  LoadSetup(h.app);
  EXPECT_EQ(h.ToneCount(), 0u);
  EXPECT_EQ(Record().size(), 215u);
  EXPECT_EQ(h.app.setup.portNumber, 1);
}

TEST_F(SetupFileTest, LongFileLoadsFirstRecordAndIsCutAtSave) {
  CommSetup s = DistinctSetup();
  auto bytes = EncodeSetup(s);
  std::string image(bytes.begin(), bytes.end());
  // One full record plus 85 extra bytes, 300 in all. Only the first 215 bytes are loaded, and the
  // save writes back exactly the record without the tail.
  h.dir.Write("QUOREL.DAT", image + std::string(85, 'z'));
  LoadSetup(h.app);
  EXPECT_EQ(h.app.setup.baudIndex, 0x0304);
  SaveSetup(h.app);
  EXPECT_EQ(Record(), image);
}

TEST_F(SetupFileTest, ReservedFieldsSurviveLoadAndSave) {
  CommSetup s;
  SetDefaults(s);
  s.reserved0 = 7;
  s.reservedWord = 0xBEEF;
  s.masterPassword.Assign("ABCDEFGHIJKLMNOP");
  auto bytes = EncodeSetup(s);
  std::string image(bytes.begin(), bytes.end());
  // Offset 130 lies inside reservedText's text area, which runs from 125 to 156.
  image[130] = 'q';  // undefined bytes behind a string's length are kept too
  h.dir.Write("QUOREL.DAT", image);
  LoadSetup(h.app);
  // setupDirty makes the save write, and a successful save clears it.
  h.app.setupDirty = true;
  SaveSetup(h.app);
  EXPECT_EQ(Record(), image);
  EXPECT_FALSE(h.app.setupDirty);
  // Assigning defaults keeps the two reserved fields as loaded.
  AssignDefaults(h.app);
  EXPECT_EQ(h.app.setup.reserved0, 7);
  EXPECT_EQ(h.app.setup.reservedWord, 0xBEEF);
}

TEST_F(SetupFileTest, DefaultPasswordComesFromTheSetting) {
  // With no QUOREL.DAT, LoadSetup takes defaults, and the password comes from this variable. The
  // variable is unset at once so later tests see the built-in default.
  setenv("QUOREL_DEFAULT_PASSWORD", "SESAME", 1);
  LoadSetup(h.app);
  unsetenv("QUOREL_DEFAULT_PASSWORD");
  EXPECT_EQ(h.app.setup.masterPassword.Text(), "SESAME");
}

TEST_F(SetupFileTest, SaveThatCannotCreateReportsAndKeepsRecord) {
  LoadSetup(h.app);
  h.app.setup.baudIndex = 7;
  // A working directory that no longer exists: creating any file there fails, even for root.
  ASSERT_EQ(mkdir("gone", 0700), 0);
  ASSERT_EQ(chdir("gone"), 0);
  ASSERT_EQ(rmdir("../gone"), 0);
  bool sawError = false;
  h.kit.vhost().onIdle = [&] {
    if (h.Row(25).find("ERROR: Cannot create communication set-up file.") != std::string::npos) sawError = true;
  };
  h.app.setupDirty = true;
  int64_t t0 = h.kit.vhost().Millis();
  SaveSetup(h.app);
  // The test returns to the fixture directory before checking, so that later file access and
  // teardown work.
  ASSERT_EQ(chdir(h.dir.path().c_str()), 0);
  EXPECT_TRUE(sawError);
  EXPECT_GE(h.kit.vhost().Millis() - t0, 4300);  // 81 ticks, about 4.5 seconds
  // A failed save leaves setupDirty set and the in-memory record as it was.
  EXPECT_TRUE(h.app.setupDirty);
  EXPECT_EQ(h.app.setup.baudIndex, 7);
}

TEST_F(SetupFileTest, OutOfRangeValuesLoadWithoutHarm) {
  CommSetup s;
  SetDefaults(s);
  s.baudIndex = 99;
  s.portNumber = -5;
  s.emulationIndex = 300;
  auto bytes = EncodeSetup(s);
  std::string image(bytes.begin(), bytes.end());
  // Index 99, port -5 and emulation 300 are outside their ranges, and the two length bytes exceed
  // their capacities.
  image[21] = char(200);   // logFileName length above its capacity of 64
  image[157] = char(255);  // masterPassword length above 16
  h.dir.Write("QUOREL.DAT", image);
  LoadSetup(h.app);
  // Derived values fall back to safe ones (baud rate 0, texts clamped to 64 and 16 characters),
  // while the stored fields keep their raw values.
  EXPECT_EQ(h.app.setup.baudIndex, 99);   // kept as stored
  EXPECT_EQ(h.app.lineSettings.baudRate, 0);
  EXPECT_EQ(h.app.setup.logFileName.Text().size(), 64u);
  EXPECT_EQ(h.app.setup.masterPassword.Text().size(), 16u);
  EXPECT_EQ(BaudText(h.app.setup.baudIndex), "?    ");
  SaveSetup(h.app);
  EXPECT_EQ(Record(), image);  // and written back unchanged
}

namespace {

// Fails one step of the DOS file services while it lives.
class FaultAt {
 public:
  // Installs hook for the lifetime of this object and clears it on destruction, so the fault
  // covers exactly the enclosing scope. The hook receives each step and path and returns an errno
  // value to fail that step, or 0 to let it run.
  explicit FaultAt(kit::dos::FaultHook hook) { kit::dos::SetFaultHook(std::move(hook)); }
  ~FaultAt() { kit::dos::SetFaultHook(nullptr); }
};

// The encoded record as a string, for direct comparison with file contents.
std::string Image(const CommSetup& s) {
  auto bytes = EncodeSetup(s);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Error messages shown on the status line while a HeadlessApp runs, each once in a row.
class StatusErrors {
 public:
  // Takes over onIdle to watch row 25. A row containing ERROR is recorded only when it differs
  // from the row seen at the previous idle call, so a message that stays up through many idle
  // calls counts once. The lambda captures this, so the object must stay alive and in place while
  // the app can go idle.
  explicit StatusErrors(HeadlessApp& h) {
    h.kit.vhost().onIdle = [this, &h] {
      std::string row = h.Row(25);
      if (row.find("ERROR") != std::string::npos && row != last_) seen.push_back(row);
      last_ = row;
    };
  }
  std::vector<std::string> seen;
  // The messages so far, forgotten here so that the next one counts even if it is the same.
  std::vector<std::string> Take() {
    last_.clear();
    return std::exchange(seen, {});
  }

 private:
  std::string last_;
};

const std::string kCannotCreate = "ERROR: Cannot create communication set-up file.";

// A QUOREL.DAT that may not be replaced stays as it was; every save says it cannot create the file.
TEST(SetupFileSafety, FilesThatAreNeverReplaced) {
  CommSetup stored = DistinctSetup();
  stored.masterPassword.Assign("SECRET");
  const std::string image = Image(stored);
  struct Case {
    const char* what;
    std::function<void(HeadlessApp&)> make;
    bool loads;  // the stored record is read
  };
  // Only the read-only file has a record LoadSetup can read. The other three give it nothing
  // readable, so it takes defaults and at once tries to save them.
  const Case cases[] = {
      {"read-only", [&](HeadlessApp& h) { h.dir.Write("QUOREL.DAT", image); chmod("QUOREL.DAT", 0444); }, true},
      {"a directory", [](HeadlessApp&) { mkdir("QUOREL.DAT", 0700); }, false},
      {"a FIFO", [](HeadlessApp&) { mkfifo("QUOREL.DAT", 0600); }, false},
      // Writable but not readable (mode 000 is read-only as well, so this is the harder case);
      // root reads it anyway, so for root the read is made to fail.
      {"unreadable", [&](HeadlessApp& h) { h.dir.Write("QUOREL.DAT", image); chmod("QUOREL.DAT", 0200); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessApp h;
    c.make(h);
    struct stat before, after;
    // lstat looks at the name itself rather than anything it points to, so the mode taken here can
    // be compared after the saves.
    ASSERT_EQ(lstat("QUOREL.DAT", &before), 0);
    StatusErrors errors(h);
    // Root ignores permission bits, so for root the unreadable case fails the open of QUOREL.DAT
    // through the hook instead. In every other combination the hook returns 0.
    const bool simulate = std::string(c.what) == "unreadable" && geteuid() == 0;
    FaultAt denied([simulate](kit::dos::Step step, const std::string& path) {
      return simulate && step == kit::dos::Step::kOpen && path == "QUOREL.DAT" ? EACCES : 0;
    });
    LoadSetup(h.app);
    EXPECT_EQ(h.app.setup.masterPassword.Text(), c.loads ? "SECRET" : "PLIMTO");
    // The defaults' own save at start fails at the creation, and so does every later save.
    std::vector<std::vector<std::string>> saves;
    // Without a loadable record, the start-up save of the defaults must already have reported
    // once.
    if (!c.loads) saves.push_back(errors.Take());
    h.app.setup.baudIndex = 7;
    h.app.setupDirty = true;
    SaveSetup(h.app);
    EXPECT_TRUE(h.app.setupDirty);
    saves.push_back(errors.Take());
    // Each save, both the one at start-up and the explicit one, shows the message exactly once.
    for (const auto& shown : saves) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_NE(shown[0].find(kCannotCreate), std::string::npos) << shown[0];
    }
    ASSERT_EQ(lstat("QUOREL.DAT", &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // Only a regular file has contents to compare. Mode 0600 is restored first so the read-only
    // and unreadable files can be read back.
    if (S_ISREG(after.st_mode)) {
      chmod("QUOREL.DAT", 0600);
      EXPECT_EQ(h.dir.Read("QUOREL.DAT"), image);
    }
  }
}

// A link stays a link: its target is replaced in its own directory, and a start clears the
// temporary files that an interrupted save left there.
TEST(SetupFileSafety, LinkedFileAndStaleTemporaries) {
  HeadlessApp h;
  ASSERT_EQ(mkdir("conf", 0700), 0);
  h.dir.Write("conf/quorel.dat", Image(DistinctSetup()));
  ASSERT_EQ(symlink("conf/quorel.dat", "QUOREL.DAT"), 0);
  // After waitpid, this PID belongs to no running process, and it names a temporary file as an
  // interrupted save would have left it.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string stale = "conf/.quorel.dat.save-" + std::to_string(gone) + "-Xy12Zq";
  h.dir.Write(stale, "password inside");
  LoadSetup(h.app);
  // The leftover sat beside the link's target in conf, not beside the link, and the load removed
  // it.
  EXPECT_FALSE(h.dir.Exists(stale));
  EXPECT_EQ(h.app.setup.baudIndex, 0x0304);
  h.app.setup.baudIndex = 7;
  SaveSetup(h.app);
  struct stat st;
  ASSERT_EQ(lstat("QUOREL.DAT", &st), 0);
  // The save replaced the target through the link: the name in the working directory is still a
  // symlink, and conf/quorel.dat holds the new record with mode 0600.
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat("conf/quorel.dat", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  CommSetup expected = DistinctSetup();
  expected.baudIndex = 7;
  EXPECT_EQ(h.dir.Read("conf/quorel.dat"), Image(expected));
}

// A directory that takes no temporary file: the writable file is rewritten where it is.
TEST(SetupFileSafety, WrittenInPlaceWhereNoTemporaryFileFits) {
  HeadlessApp h;
  h.dir.Write("QUOREL.DAT", Image(DistinctSetup()) + "tail");
  LoadSetup(h.app);
  StatusErrors errors(h);
  // Every attempt to create a temporary file fails, yet the save still succeeds without an error.
  // The file ends with exactly the record, so the trailing "tail" is gone.
  FaultAt noTemp([](kit::dos::Step step, const std::string&) { return step == kit::dos::Step::kCreateTemp ? EACCES : 0; });
  h.app.setup.baudIndex = 7;
  h.app.setupDirty = true;
  SaveSetup(h.app);
  EXPECT_FALSE(h.app.setupDirty);
  EXPECT_TRUE(errors.seen.empty());
  CommSetup expected = DistinctSetup();
  expected.baudIndex = 7;
  EXPECT_EQ(h.dir.Read("QUOREL.DAT"), Image(expected));
}
