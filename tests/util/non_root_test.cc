// Refusals that root never meets: the case runs in a child as the user "nobody".
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "util/directory.hh"
#include "util/erase_rename.hh"
#include "util/viewer.hh"
#include "util_fixture.hh"

using namespace quorel;
using namespace util_test;

namespace {

// Runs body as an unprivileged user in a forked child; its result is the child's exit code.
// Returns -1 when there is no way to become one.
int AsNonRoot(const std::function<int()>& body) {
  if (getuid() != 0) return body();
  passwd* nobody = getpwnam("nobody");
  if (!nobody) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(99);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 98;
  return code == 99 ? -1 : code;
}

}  // namespace

TEST_F(UtilTest, UnreadableAndUnwritablePlacesAreRefused) {
  chmod(h.dir.path().c_str(), 0777);
  mkdir("noread", 0777);
  h.dir.Write("noread/x.txt", "x");
  chmod("noread", 0333);
  h.dir.Write("secret.txt", "s");
  chmod("secret.txt", 0);
  mkdir("locked", 0777);
  h.dir.Write("locked/keep.txt", "k");
  chmod("locked/keep.txt", 0444);
  chmod("locked", 0555);
  Line("noread\\*.*");
  int listed = CatchLater();
  Pause(5000);
  Line("secret.txt");
  int viewed = CatchLater();
  Pause(5000);
  Line("locked\\keep.txt");
  Keys({kit::Plain('Y')});
  int erased = CatchLater();
  int code = AsNonRoot([&] {
    ShowDirectory(app);
    if (!Caught(listed).Shows("* * *  WARNING !   File Not Found  * * *")) return 1;
    ViewFile(app);
    if (!Caught(viewed).Shows("* * ERROR: Cannot Open File * *")) return 2;
    EraseFile(app);
    if (!Caught(erased).Shows("I/O ERROR: Erase Request Cancelled.")) return 3;
    return 0;
  });
  chmod("noread", 0755);
  chmod("locked", 0755);
  if (code < 0) GTEST_SKIP() << "no unprivileged user to run the case as";
  EXPECT_EQ(code, 0);
  struct stat st;
  ASSERT_EQ(stat("locked/keep.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);  // refused erase: the file as it was
}
