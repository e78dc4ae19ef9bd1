/*
 * Tests where the resident kit puts its control directory and when it will use it. ControlDirPath
 * picks kestri under an absolute runtime directory, and /tmp/kestri-<uid> for a null, empty or
 * relative one. PrepareControlDir makes a missing directory and accepts an existing private one of
 * its own. It refuses one open to group or others, a symbolic link, a plain file or another
 * user's, giving false and an error containing refused. Each case runs in its own fresh temporary
 * directory, which is removed afterwards.
 */
#include "kit/resident/control_dir.hh"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// mkdtemp fills in the XXXXXX in place; a failure gives an empty string, which the assert in the
// loop stops on.
std::string TempDir() {
  char tmpl[] = "/tmp/kestri-test-XXXXXX";
  const char* made = mkdtemp(tmpl);
  return made ? made : "";
}

TEST(ControlDir, PathFromTheRuntimeDirectoryOrTmp) {
  EXPECT_EQ(kit::resident::ControlDirPath("/run/user/1000", 1000), "/run/user/1000/kestri");
  EXPECT_EQ(kit::resident::ControlDirPath(nullptr, 1000), "/tmp/kestri-1000");
  EXPECT_EQ(kit::resident::ControlDirPath("", 7), "/tmp/kestri-7");
  EXPECT_EQ(kit::resident::ControlDirPath("relative", 7), "/tmp/kestri-7");
}

struct Case {
  const char* name;
  std::function<void(const std::string& dir)> prepare;  // makes dir/kestri in some state
  bool usable;
  // Cases that must chown to another user run only as root and are skipped otherwise.
  bool needsRoot;
};

TEST(ControlDir, UsedOnlyWhenPrivateAndOwned) {
  const Case cases[] = {
      {"missing: made", [](const std::string&) {}, true, false},
      {"private and owned", [](const std::string& d) { mkdir((d + "/kestri").c_str(), 0700); }, true, false},
      {"open to others",
       [](const std::string& d) {
         mkdir((d + "/kestri").c_str(), 0700);
         chmod((d + "/kestri").c_str(), 0755);
       },
       false, false},
      {"group may enter",
       [](const std::string& d) {
         mkdir((d + "/kestri").c_str(), 0700);
         chmod((d + "/kestri").c_str(), 0710);
       },
       false, false},
      {"a link to a good directory",
       [](const std::string& d) {
         mkdir((d + "/real").c_str(), 0700);
         symlink((d + "/real").c_str(), (d + "/kestri").c_str());
       },
       false, false},
      {"a plain file",
       [](const std::string& d) {
         FILE* f = fopen((d + "/kestri").c_str(), "w");
         if (f) fclose(f);
       },
       false, false},
      {"another user's",
       [](const std::string& d) {
         mkdir((d + "/kestri").c_str(), 0700);
         passwd* nobody = getpwnam("nobody");
         if (nobody && chown((d + "/kestri").c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
         }
       },
       false, true},
  };
  for (const Case& c : cases) {
    if (c.needsRoot && geteuid() != 0) {
      std::printf("skipped \"%s\": needs root to give a directory away\n", c.name);
      continue;
    }
    std::string base = TempDir();
    ASSERT_FALSE(base.empty());
    c.prepare(base);
    std::string error;
    // Every case asks for the directory as the current effective user.
    bool ok = kit::resident::PrepareControlDir(base + "/kestri", geteuid(), &error);
    EXPECT_EQ(ok, c.usable) << c.name << ": " << error;
    if (ok) {
      struct stat st;
      // lstat is used so the mode checked is the entry's own and not a link target's.
      ASSERT_EQ(lstat((base + "/kestri").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name;
    } else {
      EXPECT_NE(error.find("refused"), std::string::npos) << c.name << ": " << error;
    }
    // Removes the whole temporary tree, including any directory that was made.
    std::system(("rm -rf " + base).c_str());
  }
}

}  // namespace
