// Another user may neither reach a copy's control socket nor make kremove act on it,
// even where the socket itself is open to everyone; a directory that is not private
// is never used. The other user is `nobody`, in a forked child; needs root.
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "kit/resident/control.hh"
#include "kit/resident/control_dir.hh"
#include "kit/resident/control_server.hh"
#include "kit/resident/resident.hh"
#include "support/paths.hh"
#include "support/pty_screen.hh"

namespace {

using namespace kit::resident;
using testing_support::BuildDir;
using testing_support::ScratchDir;

// Runs body in a child (as uid/gid when not 0) with its standard output in *out, while this
// process answers the control socket. Returns the child's exit code.
int RunAs(const passwd* user, ControlServer& server, const ControlServer::Handler& handler,
          const std::function<int()>& body, std::string* out) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    dup2(pipeFds[1], 1);
    if (user && (setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0)) _exit(100);
    setenv(kSocketEnv, server.Path().c_str(), 1);
    _exit(body());
  }
  close(pipeFds[1]);
  for (;;) {
    pollfd fds[2] = {{pipeFds[0], POLLIN, 0}, {server.Fd(), POLLIN, 0}};
    if (poll(fds, 2, 10000) <= 0) break;
    if (fds[1].revents) server.Answer(handler);
    if (fds[0].revents) {
      char buf[256];
      ssize_t n = read(pipeFds[0], buf, sizeof buf);
      if (n <= 0) break;
      out->append(buf, size_t(n));
    }
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class OtherUser : public ::testing::Test {
 protected:
  void SetUp() override {
    nobody_ = getpwnam("nobody");
    if (geteuid() != 0 || nobody_ == nullptr) GTEST_SKIP() << "needs root and the user nobody";
    std::string error;
    ASSERT_TRUE(PrepareControlDir(dir_.path() + "/kestri", geteuid(), &error)) << error;
    server_ = ControlServer::Open(dir_.path() + "/kestri", &error);
    ASSERT_TRUE(server_) << error;
  }
  // Everyone may reach the socket: only the peer check is left to keep others out.
  void OpenEverything() {
    chmod(dir_.path().c_str(), 0755);
    chmod((dir_.path() + "/kestri").c_str(), 0755);
    chmod(server_->Path().c_str(), 0777);
  }

  const passwd* nobody_ = nullptr;
  ScratchDir dir_;
  std::unique_ptr<ControlServer> server_;
  int asked_ = 0;
  ControlServer::Handler handler_ = [this](std::string_view, const Peer&) {
    ++asked_;
    return std::string(kFound);
  };
};

TEST_F(OtherUser, CannotFindOrRemoveTheCopy) {
  const struct {
    const char* name;
    bool openSocket;
  } cases[] = {{"private directory", false}, {"socket open to all", true}};
  for (const auto& c : cases) {
    if (c.openSocket) OpenEverything();
    std::string out;
    int found = RunAs(nobody_, *server_, handler_, [] { return FindResident(kResidentName) ? 1 : 0; }, &out);
    EXPECT_EQ(found, 0) << c.name;
    std::string kremove = BuildDir() + "/kremove";
    RunAs(nobody_, *server_, handler_, [&] {
      execl(kremove.c_str(), "kremove", nullptr);
      return 127;
    }, &out);
    EXPECT_EQ(out, "\nKestrinal resident can not be detected\n") << c.name;
    EXPECT_EQ(asked_, 0) << c.name << ": a request of another user reached the copy";
  }
  // The same user is heard, through the same socket.
  std::string out;
  EXPECT_EQ(RunAs(nullptr, *server_, handler_, [] { return FindResident(kResidentName) ? 1 : 0; }, &out), 1);
  EXPECT_EQ(asked_, 1);
}

TEST(ControlDirectory, AWrapperRefusesADirectoryOpenToOthers) {
  ScratchDir dir;
  ASSERT_EQ(mkdir((dir.path() + "/kestri").c_str(), 0700), 0);
  ASSERT_EQ(chmod((dir.path() + "/kestri").c_str(), 0777), 0);
  testing_support::PtyScreen p;
  ASSERT_TRUE(p.Start({BuildDir() + "/tests/resident_host"}, {"XDG_RUNTIME_DIR=" + dir.path(), "SHELL=/bin/sh"}));
  EXPECT_TRUE(p.WaitForText("host: not installed:", 10000)) << p.Text();
  EXPECT_TRUE(p.WaitForText("refused", 10000)) << p.Text();
  int status = 0;
  ASSERT_TRUE(p.WaitExit(10000, &status));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "/kestri")) << "something was made in the refused directory";
}

}  // namespace
