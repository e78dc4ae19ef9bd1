// An lrzsz program (sx or rx) as the far end of a pty: the program under test opens the
// pty's slave as its serial line, and a thread relays between the pty's master and the
// peer's pipes. Over pipes the peer's input flushes after each acknowledgement are
// no-ops, so a block that is already on its way is never thrown away by chance.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace xfer_test {

class PeerProcess {
 public:
  // argv[0] is looked up in PATH; the peer runs in dir.
  PeerProcess(const std::vector<std::string>& argv, const std::string& dir) {
    signal(SIGPIPE, SIG_IGN);
    openpty(&master_, &slave_, name_, nullptr, nullptr);
    termios t;
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      for (int fd = 3; fd < 256; ++fd) close(fd);
      if (chdir(dir.c_str()) != 0) _exit(127);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toPeer_ = in[1];
    fromPeer_ = out[0];
    relay_ = std::thread([this] { Relay(); });
  }
  ~PeerProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGTERM);
      Wait();
    }
    stop_ = true;
    if (relay_.joinable()) relay_.join();
    for (int fd : {master_, slave_, toPeer_, fromPeer_})
      if (fd >= 0) close(fd);
  }
  std::string SlavePath() const { return name_; }
  // The peer's exit status (waits for it).
  int Wait() {
    if (!exited_) {
      int st = 0;
      waitpid(pid_, &st, 0);
      exited_ = true;
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    return status_;
  }

 private:
  void Relay() {
    char buf[4096];
    while (!stop_) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {fromPeer_, POLLIN, 0}};
      if (poll(fds, 2, 50) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) WriteAll(toPeer_, buf, size_t(n));
      }
      if (fds[1].revents & (POLLIN | POLLHUP)) {
        ssize_t n = read(fromPeer_, buf, sizeof buf);
        if (n > 0) WriteAll(master_, buf, size_t(n));
        else if (n == 0) {
          close(fromPeer_);
          fromPeer_ = -1;
          return;  // the peer has ended: nothing more to relay
        }
      }
    }
  }
  static void WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
      ssize_t w = write(fd, p, n);
      if (w <= 0) return;
      p += w;
      n -= size_t(w);
    }
  }
  int master_ = -1, slave_ = -1, toPeer_ = -1, fromPeer_ = -1;
  char name_[128] = {};
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  std::atomic<bool> stop_{false};
  std::thread relay_;
};

}  // namespace xfer_test
