// Calls to a phonebook entry against a modem the test plays on a pty: each result code with
// its text and speed, the waits for tone, pulse and voice, one more dial, the automatic
// redial and its end by a key, the voice call turned into a data call, a port that will
// not open.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comm/dial.hh"
#include "comm/modem_fixture.hh"
#include "comm/scripted_modem.hh"
#include "kit/host/host.hh"
#include "screen/helpers.hh"
#include "support/headless_app.hh"

namespace {

using namespace quorel;
using comm_test::AddIdleHook;
using comm_test::EnvVar;
using comm_test::IdleToken;
using comm_test::RowWatch;
using comm_test::ScriptedModem;

// The dial window's rows 1..8 are screen rows 13..20.
constexpr int kResultRow = 17, kRetryRow = 16, kPromptRow = 20, kHangUpRow = 13;

// The row showed the text starting at screen column col.
bool SawAt(const RowWatch& row, const std::string& text, int col) {
  for (const std::string& seen : row.seen())
    if (seen.compare(size_t(col - 1), text.size(), text) == 0) return true;
  return false;
}

int Count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

class DialTest : public comm_test::ModemFixture {
 protected:
  std::vector<IdleToken> hooks;

  void SetUp() override {
    ModemFixture::SetUp();
    app.setup.autoModemSetup = 0;
    PhonebookEntry e;
    e.name.Assign("TEST SYSTEM");
    e.phoneNumber.Assign("555-0123");
    e.baudIndex = 7;        // 9600 until the call connects
    e.parityIndex = 2;      // odd
    e.wordLengthIndex = 2;  // 7 data bits
    e.stopBitsIndex = 1;    // 2 stop bits
    app.phonebook.entries = {e};
    modem.answers["ATZ"] = "0\r";
    modem.answers["ATV0X4"] = "0\r";
    modem.answers["ATH"] = "0\r";
  }
  // Each time the screen row comes to show the text, types the next of the keys (the last
  // one again when they run out).
  void KeysWhenShown(int row, const std::string& text, std::vector<std::string> keys) {
    auto next = std::make_shared<size_t>(0);
    auto shown = std::make_shared<bool>(false);
    hooks.push_back(AddIdleHook(h.kit.vhost(), [this, row, text, keys, next, shown] {
      bool now = h.kit.Row(row).find(text) != std::string::npos;
      if (now && !*shown) h.kit.Type(keys[std::min(*next, keys.size() - 1)]), ++*next;
      *shown = now;
    }));
  }
  int64_t Now() { return h.kit.vhost().Millis(); }
};

TEST_F(DialTest, ResultCodesShowTheirTextAndSetTheSpeed) {
  struct Case {
    const char* answer;
    int64_t pauseMs;
    const char* shown;
    int speed;  // 0: not connected
  };
  const Case cases[] = {
      {"10\r", 0, "Modem Connected at 2400 Baud.", 2400},
      {"1~0\r", 150, "Modem Connected at 2400 Baud.", 2400},  // "0" within the 5 ticks
      {"1\r", 0, "Modem Connected at 300 Baud.", 300},
      {"1~0\r", 600, "Modem Connected at 300 Baud.", 300},    // "0" too late
      {"5\r", 0, "Modem Connected at 1200 Baud.", 1200},
      {"3\r", 0, "No Carrier.", 0},
      {"6\r", 0, "No Dial Tone.", 0},
      {"7\r", 0, "Phone Is Busy.", 0},
      {"4\r", 0, " Modem Error.", 0},
      {"8\r", 0, " Modem Error.", 0},
  };
  KeysWhenShown(kPromptRow, "Press Any Other Key to Quit.", {"q"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    modem.answers["ATDT555-0123"] = c.answer;
    modem.pauseMs = c.pauseMs;
    modem.heard.clear();
    RowWatch result(h.kit, kResultRow);
    bool connected = PlaceDataCall(app, 1, "555-0123");
    EXPECT_EQ(connected, c.speed != 0);
    // A failure at window column 13; the connect text centred in the window's 41 columns.
    std::string shown = c.shown;
    EXPECT_TRUE(SawAt(result, shown, c.speed ? 20 + (41 - int(shown.size())) / 2 : 32)) << shown;
    EXPECT_EQ(Count(modem.heard, "ATDT555-0123\r"), 1);
    if (c.speed) {
      EXPECT_EQ(app.lineSettings.baudRate, c.speed);
      EXPECT_EQ(app.lineSettings.dataBits, 7);
      EXPECT_EQ(app.lineSettings.stopBits, 2);
      EXPECT_EQ(app.lineSettings.parity, 2);
    }
    EXPECT_EQ(h.Text(20, 17, 41), std::string(41, ' ')) << "the window is gone";
  }
}

TEST_F(DialTest, SilenceWaitsLongerForPulseAndLessForVoice) {
  h.kit.vhost().realMsPerIdle = 0;
  struct Case {
    int dialMethod;
    bool voice;
    int ticks;  // the wait for a first character, after the 9-tick pause
    const char* command;
  };
  const Case cases[] = {
      {0, false, 540, "ATDT"},
      {1, false, 700, "ATDP"},
      {0, true, 100, "ATDT"},
      {1, true, 260, "ATDP"},
  };
  KeysWhenShown(kPromptRow, "Press Any Other Key to Quit.", {"q"});
  KeysWhenShown(kPromptRow, "Press Any Key to Hang Up Modem.", {"x"});
  KeysWhenShown(kPromptRow, "Press Any Other Key To Quit.", {"q"});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ticks));
    app.setup.dialMethod = int16_t(c.dialMethod);
    modem.answers.erase("ATDT555-0123");
    modem.heard.clear();
    int64_t dialled = -1, answered = -1;
    IdleToken watch = AddIdleHook(h.kit.vhost(), [&] {
      if (dialled < 0 && modem.heard.find(std::string(c.command) + "555-0123\r") != std::string::npos) dialled = Now();
      if (answered < 0 && (h.kit.Row(kResultRow).find("No Carrier.") != std::string::npos ||
                           h.kit.Row(kResultRow).find("Phone is Ringing.") != std::string::npos))
        answered = Now();
    });
    if (c.voice) PlaceVoiceCall(app, 1, "555-0123");
    else PlaceDataCall(app, 1, "555-0123");
    ASSERT_GE(dialled, 0);
    ASSERT_GE(answered, 0);
    EXPECT_NEAR(double(answered - dialled), double(kit::MsOfTicks(9 + c.ticks)), double(kit::MsOfTicks(10)));
  }
}

TEST_F(DialTest, OneMoreDialThenAskingAgain) {
  modem.answers["ATDT555-0123"] = "7\r";
  RowWatch retry(h.kit, kRetryRow), row18(h.kit, 18), row19(h.kit, 19), row13(h.kit, 13), row14(h.kit, 14);
  RowWatch hangUp(h.kit, kHangUpRow);
  KeysWhenShown(kPromptRow, "Press Any Other Key to Quit.", {"y", "q"});
  EXPECT_FALSE(PlaceDataCall(app, 1, "555-0123"));
  EXPECT_EQ(Count(modem.heard, "ATDT555-0123\r"), 2);
  EXPECT_TRUE(SawAt(retry, "Retry   1 of   1", 32));
  EXPECT_TRUE(SawAt(row18, "Press \"Y\" to Dial Again", 27));
  EXPECT_TRUE(SawAt(row19, "Press \"A\" For AUTO-REDIAL ", 27));
  EXPECT_TRUE(SawAt(row13, " DIALING : TEST SYSTEM", 20));
  EXPECT_TRUE(SawAt(row14, " Phone # : 555-0123", 20));
  EXPECT_TRUE(hangUp.Saw("< Modem Disconnected >")) << "hung up between the calls";
  EXPECT_EQ(app.modem.redialTotal, 1);
}

TEST_F(DialTest, AutoRedialCountsDownAndAKeyInThePauseEndsIt) {
  modem.answers["ATDT555-0123"] = "3\r";
  {
    RowWatch retry(h.kit, kRetryRow);
    // A: the field starts as 002; a 0 first is refused and asked again, then 3.
    KeysWhenShown(kPromptRow, "Press Any Other Key to Quit.", {"a", "q"});
    KeysWhenShown(19, "Enter Number of Retries", {"0\r3\r"});
    EXPECT_FALSE(PlaceDataCall(app, 1, "555-0123"));
    EXPECT_EQ(Count(modem.heard, "ATDT555-0123\r"), 4) << "the first call and three retries";
    EXPECT_TRUE(retry.Saw("Retry   1 of   3"));
    EXPECT_TRUE(retry.Saw("Retry   3 of   3"));
    EXPECT_EQ(app.modem.redialTotal, 3);
  }
  hooks.clear();
  modem.heard.clear();
  // A key once the line is hung up, in the pause before the next dial.
  KeysWhenShown(kPromptRow, "Press Any Other Key to Quit.", {"a"});
  KeysWhenShown(19, "Enter Number of Retries", {"\r"});
  KeysWhenShown(kHangUpRow, "< Modem Disconnected >", {"k"});
  EXPECT_FALSE(PlaceDataCall(app, 1, "555-0123"));
  EXPECT_EQ(Count(modem.heard, "ATDT555-0123\r"), 1);
  EXPECT_EQ(app.modem.redialTotal, 2);
}

TEST_F(DialTest, VoiceCallEndsWithATAOrATD) {
  struct Case {
    const char* answer;  // to the dial
    const char* key;
    const char* sent;    // "" for nothing
    bool result;
  };
  const Case cases[] = {
      {"", "a", "ATA\r", true},
      {"3\r", "D", "ATD\r", true},
      {"10\r", "a", "ATA\r", true},  // answered by a modem: still a voice call
      {"", "x", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    hooks.clear();
    modem.heard.clear();
    if (*c.answer) modem.answers["ATDT555-0123"] = c.answer;
    else modem.answers.erase("ATDT555-0123");
    RowWatch hangUpPrompt(h.kit, kPromptRow);
    KeysWhenShown(kPromptRow, "Press Any Key to Hang Up Modem.", {" "});
    KeysWhenShown(kPromptRow, "Press Any Other Key To Quit.", {c.key});
    EXPECT_EQ(PlaceVoiceCall(app, 1, "555-0123"), c.result);
    EXPECT_TRUE(hangUpPrompt.Saw("Press Any Key to Hang Up Modem."));
    size_t hungUp = modem.heard.find("ATH\r");
    ASSERT_NE(hungUp, std::string::npos);
    if (*c.sent) EXPECT_NE(modem.heard.find(c.sent, hungUp), std::string::npos) << modem.heard;
    else EXPECT_EQ(modem.heard.find("ATA\r"), std::string::npos);
  }
}

TEST_F(DialTest, APortThatWillNotOpenCancelsTheDial) {
  EnvVar gone{"QUOREL_COM2", h.dir.path() + "/no-such-device"};
  RowWatch row17(h.kit, 17), row18(h.kit, 18);
  EXPECT_FALSE(PlaceDataCall(app, 1, "555-0123"));
  EXPECT_TRUE(row17.Saw("Cannot Open Serial Port."));
  EXPECT_TRUE(row18.Saw("Phonebook Dial is Cancelled !! "));
  EXPECT_FALSE(app.modem.portReady);
}

}  // namespace
