// Whole guide runs on the headless kit: title, menu, viewer, printing and leaving.
#include <gtest/gtest.h>

#include "guide/guide.hh"
#include "guide_fixture.hh"
#include "kit/host/virtual_host.hh"
#include "support/env_var.hh"

namespace {

using namespace guide_test;
namespace scan = kit::scan;

struct GuideRunFixture {
  explicit GuideRunFixture(const std::vector<Topic>& topics) : f(topics) {}
  GuideFixture f;
};

// Topic 0 is a help page with a centred heading; topics 1 to 17 are one line each.
std::vector<Topic> Manual() {
  std::vector<Topic> t{{"^CGuide help", "&&&"}};
  for (int n = 1; n <= 17; ++n) t.push_back({"topic " + std::to_string(n), "&&&"});
  return t;
}

TEST(GuideRun, TitleMenuTopicAndLeaving) {
  GuideRunFixture r(Manual());
  std::vector<std::string> seen;
  // Timed keys: space at 500 ms passes the title, then Right, Down and Enter open a topic, Esc
  // leaves it, Esc asks to exit and Y confirms.
  r.f.Type(" ", 500);
  r.f.Keys({Key(scan::kRight), Key(scan::kDown), kit::Plain(13)}, 1000);
  r.f.Keys({kEsc}, 2000);
  r.f.Keys({kEsc}, 3000);
  r.f.Type("Y", 4000);
  // Rows 4 and 14 are recorded at every idle, so text shown only for a while can still be checked
  // after the run.
  r.f.kit.vhost().onIdle = [&] { seen.push_back(r.f.kit.Row(1 + 3) + r.f.kit.Row(14)); };
  guide::GuideRun(r.f.kit, r.f.g->options);
  auto saw = [&](const std::string& text) {
    for (const std::string& s : seen)
      if (s.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(saw("Release 1.4"));
  EXPECT_TRUE(saw("topic 11"));  // Right from 1 is 10, Down 11
  // After the run the menu is still drawn, this item at column 47, row 8.
  EXPECT_EQ(r.f.kit.Text(47, 8, 20), "Terminal Mode Option");
  EXPECT_EQ(r.f.kit.screen().Get(47, 8).attr, kit::Attr(15, 1));  // nothing highlighted at the end
  EXPECT_EQ(r.f.kit.Row(25).find("Are you sure you want to exit?  (Y/N)") != std::string::npos, true);
}

TEST(GuideRun, GuideFileGoneWhenTheRunOpensIt) {
  GuideRunFixture r(Manual());
  // The guide file exists in the scratch directory, but the run is given a path under a directory
  // that does not, so opening it fails.
  r.f.dir.Write("KESTRINL.HLP", "");
  std::string path = r.f.dir.path() + "/gone/KESTRINL.HLP";
  r.f.Type(" ");
  guide::GuideRun(r.f.kit, guide::GuideOptions{path});
  EXPECT_NE(r.f.kit.Row(25).find("Kestrinl.hlp file is not on disk. Kestrinal aborting... "), std::string::npos);
}

TEST(GuideRun, PrintingRefusedWhenPoppedUp) {
  GuideRunFixture r(Manual());
  testing_support::EnvVar lpt("QUOREL_LPT1", r.f.dir.path() + "/out");
  r.f.Type(" ");
  r.f.Keys({Key(63)}, 1000);
  r.f.Type("YNY", 5000);  // would answer the print questions
  r.f.Keys({kEsc}, 6000);
  r.f.Type("Y", 7000);
  // The same options with poppedUp set: Key(63) and its answers must print nothing, and leaving
  // shows the KREMOVE notice instead.
  guide::GuideOptions popped = r.f.g->options;
  popped.poppedUp = true;
  guide::GuideRun(r.f.kit, popped);
  EXPECT_FALSE(r.f.dir.Exists("out"));
  EXPECT_NE(r.f.kit.Row(25).find("... KREMOVE will remove Kestrinal from residency..."), std::string::npos);
}

TEST(GuideRun, SpoolerThatFailsIsReportedAndNeverHangs) {
  GuideRunFixture r(Manual());
  // A spooler that exits with status 3 at once; closing it fails, and the run must still get
  // through Esc, Esc and Y and end.
  testing_support::EnvVar lpt("QUOREL_LPT1", "|exit 3");
  r.f.Type(" ");
  r.f.Keys({kit::Plain(13)}, 1000);
  r.f.Keys({Key(63)}, 2000);
  r.f.Type("YNY", 3000);
  r.f.Keys({kEsc}, 8000);
  r.f.Keys({kEsc}, 9000);
  r.f.Type("Y", 10000);
  guide::GuideRun(r.f.kit, r.f.g->options);
  EXPECT_NE(r.f.kit.Row(25).find("Unable to close Printer file.... "), std::string::npos);
}

TEST(PopUpGuide, PutsScreenAndCursorBack) {
  GuideRunFixture r(Manual());
  kit::TextScreen& s = r.f.kit.screen();
  s.WriteScreen(1, 1, "user's screen", kit::Attr(2, 0), kit::WriteMode::kBoth);
  s.SetCursorAbsolute(7, 12);
  s.SetCursorShape(kit::CursorShape{0, 7});
  // Snapshot of the whole screen, compared once the pop-up returns.
  const std::vector<uint8_t> before = s.SaveAll();
  r.f.Type(" ");
  r.f.Keys({kEsc}, 1000);
  r.f.Type("Y", 2000);
  // Space, Esc and Y let the guide show its title and exit, after which screen, cursor place,
  // visibility and shape must match what they were.
  guide::PopUpGuide(r.f.kit, r.f.g->options);
  EXPECT_EQ(s.SaveAll(), before);
  EXPECT_EQ(s.CursorCol(), 7);
  EXPECT_EQ(s.CursorRow(), 12);
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.GetCursorShape(), (kit::CursorShape{0, 7}));
}

}  // namespace
