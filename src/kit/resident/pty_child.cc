/*
 * Runs a command on a fresh pseudo-terminal. Start opens the master, sets the slave's modes and
 * size, and builds argv and the merged environment before forking. The child becomes a session
 * leader with the slave as its controlling terminal and stdio. The parent keeps only the master.
 * Reap and ExitCode turn the wait status into a result, and the destructor hangs up and waits when
 * the child has not been reaped.
 */
#include "kit/resident/pty_child.hh"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace kit::resident {

PtyChild::~PtyChild() {
  // Nothing to do when Start never forked or the status is already collected.
  if (pid_ <= 0 || exited_) return;
  master_.reset();  // the session leader gets SIGHUP
  kill(pid_, SIGHUP);
  // Blocks until the child has ended.
  Reap(true);
}

bool PtyChild::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const termios* modes, const winsize& size, std::string* error) {
  master_.reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  char name[128];
  if (!master_ || grantpt(master_.get()) != 0 || unlockpt(master_.get()) != 0 ||
      ptsname_r(master_.get(), name, sizeof name) != 0) {
    *error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  // Opened in the parent, so a failure is reported from Start and the device number, modes and
  // size are in place before the child runs.
  UniqueFd slave(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  struct stat st;
  if (!slave || fstat(slave.get(), &st) != 0) {
    *error = std::string("cannot open ") + name + ": " + std::strerror(errno);
    return false;
  }
  // The slave's device number, in the same form that ControllingTty returns.
  slaveDev_ = st.st_rdev;
  // A null modes leaves the pty's default terminal modes.
  if (modes) tcsetattr(slave.get(), TCSANOW, modes);
  ioctl(slave.get(), TIOCSWINSZ, &size);

  // Everything the child needs is made before fork: after it only async-signal-safe calls.
  std::vector<std::string> args = argv;
  // cargs points into args, which must stay alive until execvpe; the array is null-terminated as
  // execvpe needs.
  std::vector<char*> cargs;
  for (std::string& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // An inherited entry is dropped when some env entry starts with its name and '='. E.g. with
    // env {"TERM=xterm"} the inherited TERM goes, but TERMINFO stays, since "TERMI" differs from
    // "TERM=". The new entries are appended after the inherited ones.
    for (const std::string& add : env) replaced = replaced || add.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) vars.push_back(entry);
  }
  vars.insert(vars.end(), env.begin(), env.end());
  std::vector<char*> cvars;
  for (std::string& v : vars) cvars.push_back(v.data());
  cvars.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    // setsid leaves the child without a controlling terminal, and TIOCSCTTY then makes the slave
    // that terminal; O_NOCTTY had kept the open from doing so.
    setsid();
    ioctl(slave.get(), TIOCSCTTY, 0);
    dup2(slave.get(), 0);
    dup2(slave.get(), 1);
    // dup2 copies do not carry O_CLOEXEC, so descriptors 0-2 survive exec while the original slave
    // and the master close.
    dup2(slave.get(), 2);
    // Ignored dispositions and the signal mask survive exec, so both are reset to give the program
    // the defaults.
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvpe(cargs[0], cargs.data(), cvars.data());
    // 127 is the shell's convention for a command that could not be run; ExitCode reports it as
    // is.
    _exit(127);
  }
  pid_ = pid;
  return true;
}

void PtyChild::SetSize(const winsize& size) {
  if (master_) ioctl(master_.get(), TIOCSWINSZ, &size);
}

bool ReapChild(pid_t pid, bool block, int* status) {
  int st = 0;
  pid_t r;
  // Retries on EINTR; with WNOHANG a return of 0 means the child is still running, which also
  // gives false.
  do r = waitpid(pid, &st, block ? 0 : WNOHANG);
  while (r < 0 && errno == EINTR);
  if (r != pid) return false;
  *status = st;
  return true;
}

bool PtyChild::Reap(bool block) {
  // Once exited_ is set the status is final and is never waited for again.
  if (exited_ || pid_ <= 0) return exited_;
  exited_ = ReapChild(pid_, block, &status_);
  return exited_;
}

int PtyChild::ExitCode() const {
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  // E.g. SIGKILL (9) gives 137.
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return 1;
}

}  // namespace kit::resident
