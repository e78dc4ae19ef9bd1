// The built programs' --help, --version and quorel-modem's ready line, run as a script
// would run them: no terminal anywhere (a new session, pipes and /dev/null).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/paths.hh"

using testing_support::BuildDir;
using testing_support::ScratchDir;

namespace {

// Holds the pipe read ends for the child's standard output and error; a pid of -1 means the child
// was never started.
struct Child {
  pid_t pid = -1;
  int out = -1, err = -1;
};

// Starts argv[0] by its path in a new session, with standard input from /dev/null and output and
// error on pipes, so the program finds no terminal on any descriptor. When a pipe cannot be made,
// it returns a Child whose pid is -1.
Child Spawn(const std::vector<std::string>& argv) {
  int out[2], err[2];
  Child c;
  if (pipe(out) != 0 || pipe(err) != 0) return c;
  c.pid = fork();
  if (c.pid == 0) {
    setsid();  // no controlling terminal
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails; 127 is the status shells use for a command that cannot be
    // run.
    _exit(127);
  }
  // Closing the parent's write ends lets the reads see end of file once the child exits.
  close(out[1]);
  close(err[1]);
  c.out = out[0];
  c.err = err[0];
  return c;
}

// Reads fd until end of file, or until stopAt appears in what came; false on a time-out.
bool ReadFrom(int fd, std::string* got, int timeoutMs, const std::string& stopAt = "") {
  // The time-out applies to each wait, not to the whole read.
  for (;;) {
    if (!stopAt.empty() && got->find(stopAt) != std::string::npos) return true;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    // End of file counts as success only when no stop text was asked for.
    if (n <= 0) return stopAt.empty();
    got->append(buf, size_t(n));
  }
}

struct Result {
  int status = -1;
  std::string out, err;
};

Result RunProgram(const std::vector<std::string>& argv) {
  Result r;
  Child c = Spawn(argv);
  EXPECT_GT(c.pid, 0);
  // Standard output is read to its end before standard error is read.
  EXPECT_TRUE(ReadFrom(c.out, &r.out, 10000));
  EXPECT_TRUE(ReadFrom(c.err, &r.err, 10000));
  close(c.out);
  close(c.err);
  // The exit status is collected only after both pipes have been read to their end.
  waitpid(c.pid, &r.status, 0);
  return r;
}

TEST(CommandLine, HelpAndVersionWithoutATerminal) {
  struct Case {
    std::string program, option, shows;
  };
  const Case cases[] = {
      {"quorel", "--help", "Usage: quorel"},
      {"quorel", "--version", std::string("quorel ") + QUOREL_VERSION + "\n"},
      {"quorel-modem", "--help", "Usage: quorel-modem --link PATH"},
      {"quorel-modem", "--version", std::string("quorel-modem ") + QUOREL_VERSION + "\n"},
  };
  for (const Case& c : cases) {
    Result r = RunProgram({BuildDir() + "/" + c.program, c.option});
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << c.program << " " << c.option << ": " << r.status;
    // The expected text must start the output, and the version cases also need the newline right
    // after the version.
    EXPECT_EQ(r.out.find(c.shows), 0u) << c.program << " " << c.option << ": " << r.out;
    EXPECT_EQ(r.err, "") << c.program << " " << c.option;
  }
  // Without a terminal and without an option, quorel says why it cannot run.
  Result r = RunProgram({BuildDir() + "/quorel"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("needs a terminal"), std::string::npos) << r.err;
}

TEST(CommandLine, ModemSaysWhenItsLinkIsReady) {
  ScratchDir dir;
  std::string link = dir.path() + "/modem";
  // --link names the path where the program puts a symbolic link to its pty.
  Child c = Spawn({BuildDir() + "/quorel-modem", "--link", link});
  ASSERT_GT(c.pid, 0);
  std::string out;
  // Reading stops at the first newline, the ready line, while the program keeps running.
  ASSERT_TRUE(ReadFrom(c.out, &out, 10000, "\n")) << out;
  char target[4096];
  ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  // The link must already exist by the time the ready line is read.
  ASSERT_GT(n, 0) << "no link when the line came";
  EXPECT_EQ(out, "quorel-modem: ready on " + link + " -> " + std::string(target, size_t(n)) + "\n");
  EXPECT_EQ(std::string(target, size_t(n)).rfind("/dev/pts/", 0), 0u);

  // SIGTERM must end the program with status 0 and take the link away.
  kill(c.pid, SIGTERM);
  int status = 0;
  waitpid(c.pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat st;
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link stays behind";
  close(c.out);
  close(c.err);
}

}  // namespace
