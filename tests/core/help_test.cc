// Help pages from the help file the build makes, shown over the screen and taken away by a key.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/help.hh"
#include "screen/helpers.hh"
#include "support/env_var.hh"
#include "support/headless_app.hh"

using namespace quorel;
using testing_support::EnvVar;
using testing_support::HeadlessApp;

namespace {

std::string BuiltHelpFile() {
  // Reads the whole file as bytes; a missing file gives an empty string, which fails the size
  // check below.
  std::ifstream in(std::string(QUOREL_BUILD_SHARE) + "/QUOREL.HLP", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetColourScheme(app);
    // Fills row r with the letter 'a' + r, so every row differs and its return after the page
    // closes can be checked.
    for (int r = 1; r <= 25; ++r) app.screen.WriteScreen(1, r, std::string(80, char('a' + r)), 0x07, kit::WriteMode::kBoth);
    OpenHelp(app);
  }
  // The screen's rows while the page is up, the page shown, the key that took it away.
  std::vector<std::string> Show(int32_t page) {
    std::vector<std::string> shown;
    // Takes one snapshot of all 25 rows at the first idle step where " HELP " shows at column 38
    // of row 8.
    h.kit.vhost().onIdle = [&] {
      if (shown.empty() && h.Text(38, 8, 6) == " HELP ")
        for (int r = 1; r <= 25; ++r) shown.push_back(h.Row(r));
    };
    // Queues an x at 500 ms to take the page away; ShowHelp waits for that key.
    h.kit.Type("x", 500);
    ShowHelp(app, page);
    h.kit.vhost().onIdle = nullptr;
    return shown;
  }

  EnvVar home{"QUOREL_HOME", QUOREL_BUILD_SHARE};
  HeadlessApp h;
  App& app = h.app;
};

TEST_F(HelpTest, EveryPageOfTheBuiltFileShowsItsFourteenLines) {
  const std::string file = BuiltHelpFile();
  ASSERT_EQ(file.size(), size_t(5 * kHelpPageLines * kHelpLineSize)) << "five whole pages";
  ASSERT_TRUE(app.help.helpAvailable);
  std::vector<std::string> before;
  for (int r = 1; r <= 25; ++r) before.push_back(h.Row(r));
  for (int32_t page = 0; page <= 4; ++page) {
    SCOPED_TRACE(page);
    std::vector<std::string> shown = Show(page);
    ASSERT_EQ(shown.size(), 25u) << "the window never showed";
    for (int line = 0; line < kHelpPageLines; ++line) {
      size_t at = size_t((page * kHelpPageLines + line) * kHelpLineSize);
      EXPECT_EQ(shown[size_t(9 + line)].substr(2, kHelpLineSize), file.substr(at, kHelpLineSize)) << "line " << line;
    }
    EXPECT_EQ(shown[23].substr(26, 30), "< Press Any Key to Continue > ");
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(h.Row(r), before[size_t(r - 1)]) << "row " << r << " given back";
    EXPECT_FALSE(app.keyboard.KeyPressed()) << "the key is taken";
  }
}

TEST_F(HelpTest, APageBeyondTheFileOrAMissingFileIsSorry) {
  for (bool available : {true, false}) {
    app.help.helpAvailable = available;
    bool sorry = false;
    h.kit.vhost().onIdle = [&] { sorry |= h.Row(14).find("SORRY: No Help Messages Available.") != std::string::npos; };
    // With the file, page 5 is one past the last page, page 4; without it, even page 0 must bring
    // the sorry line to row 14.
    ShowHelp(app, available ? 5 : 0);
    EXPECT_TRUE(sorry) << available;
  }
}

}  // namespace
