// Printing a topic to LPT1 through a spooler ("|cat > FILE"), byte for byte.
#include <gtest/gtest.h>

#include "guide/print.hh"
#include "guide/topic.hh"
#include "guide_fixture.hh"
#include "kit/host/virtual_host.hh"
#include "support/env_var.hh"

namespace {

using namespace guide_test;

// Five blank printer lines: the margin printed above and below each page's text.
const std::string kFive = "\r\n\r\n\r\n\r\n\r\n";

// Printed form of the "line N" records from Numbered: indented five columns and ended with CR LF.
std::string Lines(int first, int last) {
  std::string s;
  for (int i = first; i <= last; ++i) s += "     line " + std::to_string(i) + "\r\n";
  return s;
}

struct PrintRun {
  bool result;
  std::string printed;  // "(none)" when nothing reached the spooler
  std::string lastMessage;
};

// keys are waiting from the start; later ones come once the program waits for a key.
PrintRun Print(const std::vector<Topic>& topics, const std::string& keys, const std::string& later) {
  GuideFixture f(topics);
  // The leading bar makes the printer a pipe into cat, so whatever the guide prints lands in the
  // scratch file out.
  testing_support::EnvVar lpt("QUOREL_LPT1", "|cat > " + f.dir.path() + "/out");
  guide::ReadTopic(*f.g, 1);
  f.Type(keys);
  if (!later.empty()) f.kit.Type(later, 1000);
  PrintRun run;
  run.result = guide::PrintTopic(*f.g);
  run.lastMessage = f.kit.Row(25);
  // Closing ends the spooler's input, so cat has written everything before the file is read back.
  if (f.g->printer) {
    EXPECT_TRUE(f.g->printer->Close());
  }
  run.printed = f.dir.Exists("out") ? f.dir.Read("out") : "(none)";
  return run;
}

TEST(PrintTopic, PagesMarginsAndFormFeeds) {
  const std::string all60 = kFive + Lines(1, 54) + kFive + kFive + Lines(55, 59) + "     \r\n\f";
  struct Case {
    const char* name;
    Topic topic;
    std::string keys;  // answers: print?, pause?, ready?, then keys met while printing
    std::string later;  // answers at the page stop
    bool result;
    std::string printed;
  } cases[] = {
      {"3 records", {"a", "^CMain ^RMenu", "&&&"}, "YNY", "", true, kFive + "     a\r\n     Main Menu\r\n     \r\n\f"},
      {"60 records without pauses", Numbered(60), "YNY", "", true, all60},
      {"60 records, Y at the page stop", Numbered(60), "YYY", "Y", true, all60},
      {"N at the page stop", Numbered(60), "YYY", "N", false, kFive + Lines(1, 54) + kFive + "\f"},
      {"N to printer ready", Numbered(3), "YNN", "", true, "(none)"},
      {"N to printing", Numbered(3), "N", "", true, "(none)"},
      {"Y interrupting answers the abort question", Numbered(3), "YNYY", "", false, kFive + Lines(1, 1)},
      {"Esc interrupting continues", Numbered(3), "YNY\x1b", "", true, kFive + Lines(1, 2) + "     \r\n\f"},
  };
  for (const Case& c : cases) {
    PrintRun run = Print({{"&&&"}, c.topic}, c.keys, c.later);
    EXPECT_EQ(run.result, c.result) << c.name;
    EXPECT_EQ(run.printed, c.printed) << c.name;
  }
}

TEST(PrintTopic, PrinterThatCannotBeOpenedIsReported) {
  GuideFixture f({{"&&&"}, Numbered(3)});
  // A path whose directory does not exist, with no bar, so opening the printer fails.
  testing_support::EnvVar lpt("QUOREL_LPT1", f.dir.path() + "/no/such/dir/out");
  guide::ReadTopic(*f.g, 1);
  f.Type("YNY");
  EXPECT_FALSE(guide::PrintTopic(*f.g));
  EXPECT_NE(f.kit.Row(25).find("Print Error....  Printing is aborted."), std::string::npos);
}

TEST(PrintManual, PausesAfterEveryPageAndEveryTopic) {
  std::vector<Topic> topics{{"&&&"}};
  for (int t = 1; t <= 17; ++t) topics.push_back(t == 2 ? Numbered(60) : Numbered(2));
  GuideFixture f(topics);
  testing_support::EnvVar lpt("QUOREL_LPT1", "|cat > " + f.dir.path() + "/out");
  int pauses = 0;
  // Answers each pause prompt with Y, but only once no typed key is left, so the three opening
  // answers are used first and every pause is counted once.
  f.kit.vhost().onIdle = [&] {
    if (f.kit.Row(25).find("Press Y to continue, N to Cancel.") != std::string::npos && f.kit.keyboard().Pending() == 0) {
      ++pauses;
      f.Type("Y");
    }
  };
  f.Type("YYY");
  guide::PrintManual(*f.g);
  ASSERT_TRUE(f.g->printer);
  EXPECT_TRUE(f.g->printer->Close());
  EXPECT_EQ(pauses, 17 + 1);  // after each topic, and after the 54th line of topic 2
  std::string out = f.dir.Read("out");
  // Topic 2 spans two pages yet, as in the single-topic cases, ends with just one form feed.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), 17);
}

}  // namespace
