/*
 * Client side of the control socket. Each operation calls Ask, which connects to the path in
 * kSocketEnv and checks the server's uid. Ask then writes one "VERB name" line and waits for one
 * answer line, which the operation compares with the reply it expects. UnhookResident records in
 * an UnhookedCopy whether UNHOOK succeeded, and FreeResident sends FREE only for a copy marked
 * that way.
 */
#include "kit/resident/resident.hh"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/host/unique_fd.hh"
#include "kit/resident/control.hh"

namespace kit::resident {

namespace {

constexpr int kAnswerWaitMs = 2000;

// Connects to the socket named in the environment; the peer must be this user.
UniqueFd Connect() {
  const char* path = std::getenv(kSocketEnv);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Unset, empty, or too long for sun_path with its NUL: no copy can be asked.
  if (path == nullptr || path[0] == '\0' || std::strlen(path) >= sizeof addr.sun_path) return {};
  std::memcpy(addr.sun_path, path, std::strlen(path) + 1);
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd || connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return {};
  ucred cred{};
  socklen_t len = sizeof cred;
  // A server running under another effective uid is not asked.
  if (getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) return {};
  return fd;
}

// One request, one answer line; empty when the copy could not be asked.
std::string Ask(std::string_view verb, std::string_view name) {
  UniqueFd fd = Connect();
  if (!fd) return {};
  std::string request = std::string(verb) + " " + std::string(name) + "\n";
  // Anything short of the whole request being sent counts as failure.
  if (send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) return {};
  std::string answer;
  char buf[64];
  // Stops at a newline, or once more than kMaxLine bytes came without one, which then yields an
  // empty answer.
  while (answer.find('\n') == std::string::npos && answer.size() <= kMaxLine) {
    pollfd p{fd.get(), POLLIN, 0};
    int r = poll(&p, 1, kAnswerWaitMs);
    if (r < 0 && errno == EINTR) continue;
    // A timeout after kAnswerWaitMs or a poll error gives up with an empty answer.
    if (r <= 0) return {};
    ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // End of stream: whatever came is still searched for a newline below.
    if (n <= 0) break;
    answer.append(buf, size_t(n));
  }
  size_t end = answer.find('\n');
  // A reply without a newline counts as none, so it matches no expected word.
  return end == std::string::npos ? std::string() : answer.substr(0, end);
}

}  // namespace

bool FindResident(std::string_view name) { return Ask(kFind, name) == kFound; }

UnhookedCopy UnhookResident(std::string_view name) {
  UnhookedCopy copy;
  copy.found_ = Ask(kUnhook, name) == kUnhooked;
  return copy;
}

int FreeResident(UnhookedCopy& copy, std::string_view name) {
  // FREE is never sent unless this copy's UNHOOK was answered UNHOOKED.
  if (!copy.found_) return 1;
  // Any answer but FREED gives 1, including NOT-UNHOOKED, BUSY and no answer at all.
  return Ask(kFree, name) == kFreed ? 0 : 1;
}

}  // namespace kit::resident
