// What the user touches: the line check before a transfer, the send and receive prompts
// (overwrite question, read-only files, the compressed-file note) against a far end played
// on virtual time, and the FILE options screen with its value limits and its save.
#include <gtest/gtest.h>

#include <set>

#include "app/setup.hh"
#include "kit/files/dosfs.hh"
#include "scripted_line.hh"
#include "screen/helpers.hh"
#include "support/env_var.hh"
#include "support/headless_app.hh"
#include "support/menu_script.hh"
#include "xfer/transfer_options.hh"
#include "xfer/transfer_prompts.hh"
#include "xfer/xmodem.hh"

namespace {

using namespace xfer_test;

const std::string kAck = "\x06", kEot = "\x04";

// Terminal mode on COM1 with a scripted far end; every row the screen showed while the
// program waited is kept.
struct Terminal : testing_support::HeadlessApp {
  // dataBits goes into the line settings; 7 is the value that makes both transfer prompts refuse
  // to start.
  explicit Terminal(int dataBits = 8) : com1("QUOREL_COM1", "modem") {
    quorel::SetColourScheme(app);
    quorel::SetDefaults(app.setup);
    app.setup.transferProtocol = 2;  // CRC-SDLC
    app.lineSettings = quorel::LineSettings{2400, int16_t(dataBits), 1, 0};
    script->host = &kit.vhost();
    // The script must be registered before OpenPort, because OpenScriptedLine hands NextScript()
    // to the line it creates when the port opens.
    NextScript() = script;
    kit::SetModemLineOpener(OpenScriptedLine);
    app.setup.portNumber = 1;
    kit.serial().OpenPort(1, 4096, 4096, 0, 0);
    // The whole screen is sampled each time the virtual host goes idle, so Saw can find text that
    // was shown only while a prompt waited and was erased before the call returned.
    kit.vhost().onIdle = [this] {
      for (int r = 1; r <= 25; ++r) seen.insert(Row(r));
    };
  }
  // The first start request or answer comes once the name has been typed.
  void FarEndStartsAfter(const std::string& initial, int64_t ms) {
    script->initial = initial;
    // Pump holds back initial until virtual time passes openedMs, which is ms from now, so the
    // typed name is read before the far end speaks.
    script->openedMs = kit.vhost().Millis() + ms;
  }
  // Shown while the program waited, or now.
  bool Saw(const std::string& text) const {
    for (const std::string& row : seen)
      if (row.find(text) != std::string::npos) return true;
    // After the rows captured while idle, the current screen is checked too, for text still
    // showing once the call has returned.
    for (int r = 1; r <= 25; ++r)
      if (Row(r).find(text) != std::string::npos) return true;
    return false;
  }
  std::string Frame(uint8_t number, std::string data) {
    // The data is filled with NUL to 128 bytes before the check is computed, so the check covers
    // the padding as well.
    data.resize(128, '\0');
    quorel::XmodemParams p;
    quorel::XmodemInit(app, 1, p);
    // Frame always uses CRC kind 1, whatever protocol the setup names, so the frame carries two
    // check bytes with the high byte first.
    quorel::XmodemSelectCrc(app, 1, p);
    uint16_t crc = 0;
    quorel::ComputeCheck(app, reinterpret_cast<const uint8_t*>(data.data()), p, &crc);
    // The frame is SOH, the block number, its complement (1 and 254 for block 1), 128 data bytes
    // and the CRC: 133 bytes in all.
    return std::string{char(1), char(number), char(255 - number)} + data + char(crc >> 8) + char(crc);
  }
  bool ReadOnly(const std::string& name) {
    uint8_t attr = 0;
    // True only if the attribute could be read and its read-only bit is set; a file that is
    // missing counts as not read-only.
    return kit::dos::GetAttr(name, attr) == kit::dos::kOk && (attr & kit::dos::kReadOnly);
  }
  testing_support::EnvVar com1;
  std::shared_ptr<Script> script = std::make_shared<Script>();
  std::set<std::string> seen;
};

TEST(TransferPrompts, SevenDataBitsExplainAndAskForNoName) {
  for (bool send : {true, false}) {
    // With seven data bits, each prompt must show the error window and sound a tone, send nothing
    // and never reach the file name question.
    Terminal t(7);
    // The space is there to dismiss the "Press Any Key" window.
    t.kit.Type(" ", 1000);
    if (send) quorel::SendFilePrompt(t.app);
    else quorel::ReceiveFilePrompt(t.app);
    EXPECT_TRUE(t.Saw("     INVALID SERIAL PORT SETUP     "));
    EXPECT_TRUE(t.Saw("< Press Any Key to Continue >"));
    EXPECT_FALSE(t.Saw("Send File [") || t.Saw("Receive File ["));
    EXPECT_TRUE(t.script->heard.empty());
    EXPECT_EQ(t.Row(10).find("INVALID"), std::string::npos);  // the window closed again
    EXPECT_GT(t.ToneCount(), 0u);
  }
}

TEST(TransferPrompts, OverwriteAnsweredOtherThanYLeavesTheFile) {
  // N, Esc and an unrelated letter must all count as a no.
  for (const char* answer : {"N", "\x1b", "q"}) {
    SCOPED_TRACE(answer);
    Terminal t;
    t.dir.Write("IN.BIN", "old");
    t.kit.Type("in.bin\r", 1000);
    t.kit.Type(answer, 3000);  // the question empties the keyboard first
    quorel::ReceiveFilePrompt(t.app);
    EXPECT_TRUE(t.Saw("WARNING: File exits. Overwrite (Y/N)? "));
    EXPECT_EQ(t.dir.Read("IN.BIN"), "old");
    EXPECT_TRUE(t.script->heard.empty()) << "no start request";
  }
}

TEST(TransferPrompts, ReadOnlyFileSentAndKeptReadOnly) {
  Terminal t;
  // 200 bytes need two 128-byte blocks, the second one partly padding.
  t.dir.Write("RO.BIN", std::string(200, 'r'));
  ASSERT_EQ(kit::dos::SetAttr("RO.BIN", kit::dos::kReadOnly), kit::dos::kOk);
  t.kit.Type("ro.bin\r", 1000);
  // The far end's "C" comes three seconds after the name; the three ACKs answer the two blocks and
  // then the EOT, so no block is sent twice.
  t.FarEndStartsAfter("C", 3000);
  t.script->replies = {kAck, kAck, kAck};
  quorel::SendFilePrompt(t.app);
  EXPECT_TRUE(t.Saw("File Transfer OK !  **"));
  EXPECT_EQ(t.script->heard.size(), 2 * 133u + 1);  // two blocks and the EOT
  // Sending must leave the read-only attribute as it was.
  EXPECT_TRUE(t.ReadOnly("RO.BIN"));
}

TEST(TransferPrompts, CompressedMarkNotedAndFileMadeReadOnly) {
  // The byte sequence whose presence in received data the prompt reports as compressed.
  const std::string mark = "\xFC\xAB\x0E\x9D\xE1\xE4";
  struct Case {
    std::string data;
    bool compressed;
  };
  // In the first case the mark follows six leading bytes; the second case has no mark at all.
  const Case cases[] = {{"SQZ123" + mark + "rest", true}, {"plain text, no mark", false}};
  for (const Case& c : cases) {
    Terminal t;
    t.kit.Type("z.bin\r", 1000);
    // One CRC frame, then EOT: the first reply answers the program's start request and the second
    // answers its ACK of the block.
    t.script->replies = {t.Frame(1, c.data), kEot};
    quorel::ReceiveFilePrompt(t.app);
    EXPECT_TRUE(t.Saw("File Transfer OK !."));
    EXPECT_EQ(t.Saw("** Note: File is COMPRESSED ! **"), c.compressed);
    // The stored name may be upper or lower case, so both spellings are checked.
    EXPECT_EQ(t.ReadOnly("Z.BIN") || t.ReadOnly("z.bin"), c.compressed);
  }
}

struct OptionsCase {
  const char* name;
  int16_t protocol, retries;
  const char* keys;  // the last one leaves
  int16_t wantProtocol, wantRetries;
  // Whether QUOREL.DAT must have been written when the menu returns.
  bool writes;
};

TEST(TransferOptions, ValueLimitsAndWhichExitsSave) {
  // Retries stop at 1 and 255 under + and -, but Space on 255 wraps to 1; the protocol stops at 1
  // and 3 under + and -, but Space on 3 wraps to 1; a change that is undone still counts and
  // saves.
  const OptionsCase cases[] = {
      {"+ on 255 stays", 1, 255, "{D}+{X}", 1, 255, true},
      {"Space on 255 gives 1", 1, 255, "{D} {X}", 1, 1, true},
      {"- on 1 stays", 1, 1, "{D}-X", 1, 1, true},
      {"Space on CRC-16 gives Checksum", 3, 12, " {X}", 1, 12, true},
      {"+ on CRC-16 stays", 3, 12, "+{U}{E}", 3, 12, true},
      {"- on Checksum stays", 1, 12, "-{D}{D}{E}", 1, 12, true},
      {"a change undone still saves", 2, 12, "+-{X}", 2, 12, true},
      {"keys on the exit line change nothing", 2, 12, "{U}+ -{E}", 2, 12, false},
      {"Enter on a value line stays", 2, 12, "{E}{D}{E}X", 2, 12, false},
  };
  for (const OptionsCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::MenuScript s;
    s.app.setup.transferProtocol = c.protocol;
    s.app.setup.maxRetries = c.retries;
    s.Keys(c.keys);
    quorel::TransferOptionsMenu(s.app);
    EXPECT_EQ(s.app.setup.transferProtocol, c.wantProtocol);
    EXPECT_EQ(s.app.setup.maxRetries, c.wantRetries);
    const std::string bytes = s.h.dir.Read("QUOREL.DAT");
    if (c.writes) {
      // A saved file must be exactly one setup record, decode to the expected values, and the save
      // must clear the dirty flag.
      ASSERT_EQ(bytes.size(), size_t(quorel::kSetupRecordSize));
      quorel::CommSetup saved = quorel::DecodeSetup(reinterpret_cast<const uint8_t*>(bytes.data()));
      EXPECT_EQ(saved.transferProtocol, c.wantProtocol);
      EXPECT_EQ(saved.maxRetries, c.wantRetries);
      EXPECT_TRUE(s.Wrote());
      EXPECT_FALSE(s.app.setupDirty);
    } else {
      EXPECT_TRUE(s.Untouched());
    }
    // The values as shown before the last key.
    const char* texts[] = {"Xmodem w/ Checksum", "Xmodem w/ CRC-SDLC", "Xmodem w/ CRC-16  "};
    // Column 17 holds the protocol text on row 10 and the retries on row 11, as three digits.
    EXPECT_EQ(s.SeenText(17, 10, 18), texts[c.wantProtocol - 1]);
    char digits[8];
    // For example, 1 is written as "001" and 255 as "255".
    std::snprintf(digits, sizeof digits, "%03d", c.wantRetries);
    EXPECT_EQ(s.SeenText(17, 11, 3), digits);
  }
}

TEST(TransferOptions, BarAndHelpFollowTheSelectedLine) {
  testing_support::MenuScript s;
  s.Keys("{D}{D}{X}");
  quorel::TransferOptionsMenu(s.app);
  // Before any key: line 1 under the bar with its help; after Down: line 2's help.
  EXPECT_EQ(s.SeenText(42, 10, 37, 0), "\"Protocol\" selects how Quorel insures");
  EXPECT_EQ(s.SeenText(42, 24, 30, 0), "Press the space bar to select.");
  EXPECT_EQ(s.SeenText(42, 20, 19, 1), "   RANGE : 1 to 255");
  EXPECT_EQ(s.SeenText(42, 10, 38, 2), " Press \"ENTER\", \"X\" or the \"Esc\"key to");
  EXPECT_EQ(s.SeenText(42, 24, 30, 2), std::string(30, ' '));
  const quorel::Colours& hi = s.app.scr.colours.highlightColours;
  const quorel::Colours& fc = s.app.scr.colours.fieldColours;
  // An attribute byte has the background in the high nibble and the foreground in the low nibble;
  // background 1 with foreground 15 gives 0x1F.
  EXPECT_EQ(s.SeenAttr(3, 11, 1), uint8_t(hi.bg << 4 | hi.fg));
  EXPECT_EQ(s.SeenAttr(17, 11, 1), uint8_t(fc.bg << 4 | fc.fg));
  EXPECT_NE(s.SeenAttr(3, 10, 1), uint8_t(hi.bg << 4 | hi.fg));  // the bar left line 1
}

}  // namespace
