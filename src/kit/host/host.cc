/*
 * Holds tick arithmetic, the poll loop and the end-request logic for the host. IoSources keeps
 * descriptors with optional callbacks for the events wanted now and for the events that arrived.
 * Poll puts them after the caller's extra descriptors in one poll() call and dispatches the
 * results by handle. Host::CheckEnd turns end requests into ProgramEnd exceptions: the first
 * starts a shut-down with a deadline, and a further request or a passed deadline ends the program
 * at once.
 */
#include "kit/host/host.hh"

#include <poll.h>

#include <algorithm>
#include <exception>

#include "kit/host/program_end.hh"
#include "kit/log/log.hh"

namespace kit {

uint32_t TicksOfDay(int64_t msOfDay) {
  return uint32_t(TicksOfMs(msOfDay) % kTicksPerDay);
}

int IoSources::Add(int fd, std::function<short()> wanted, std::function<void(short)> ready) {
  int h = nextHandle_++;
  sources_.push_back(Entry{h, Source{fd, std::move(wanted), std::move(ready)}});
  return h;
}

void IoSources::Remove(int handle) {
  sources_.erase(std::remove_if(sources_.begin(), sources_.end(), [&](const Entry& e) { return e.handle == handle; }),
                 sources_.end());
}

void IoSources::Poll(int timeoutMs, const std::vector<int>& extraFds, std::vector<short>* extraRevents) {
  std::vector<pollfd> fds;
  std::vector<int> handles;
  wakeNow_ = false;
  for (int fd : extraFds) fds.push_back(pollfd{fd, POLLIN, 0});
  for (const Entry& e : sources_) {
    short want = e.source.wanted ? e.source.wanted() : short(POLLIN);
    // A source that wants nothing now is left out; one without a wanted callback waits for input.
    if (want == 0) continue;
    fds.push_back(pollfd{e.source.fd, want, 0});
    handles.push_back(e.handle);
  }
  if (extraRevents) extraRevents->assign(extraFds.size(), 0);
  // wakeNow_ was cleared above, so only a set made during the wanted callbacks turns this into a
  // check that does not wait.
  int n = poll(fds.data(), fds.size(), wakeNow_ ? 0 : timeoutMs);
  // On timeout or error no callback runs, and extraRevents stays all zero.
  if (n <= 0) return;
  for (size_t i = 0; i < extraFds.size(); ++i)
    if (extraRevents) (*extraRevents)[i] = fds[i].revents;
  for (size_t i = 0; i < handles.size(); ++i) {
    short rev = fds[extraFds.size() + i].revents;
    if (!rev) continue;
    // A callback may remove sources: look the handle up again.
    for (Entry& e : sources_)
      if (e.handle == handles[i]) {
        if (e.source.ready) e.source.ready(rev);
        break;
      }
  }
}

void Host::CheckEnd(int requests, int64_t nowMs) {
  // Throwing during stack unwinding would terminate the program, so nothing happens then.
  if (std::uncaught_exceptions() > 0) return;
  if (atOnce_) throw ProgramEnd{ProgramEnd::Cause::kAtOnce};
  if (requests <= 0) return;
  if (endRequests_ == 0) {
    endRequests_ = requests;
    endDeadlineMs_ = nowMs + kShutDownMs;
    if (shuttingDown_) {
      LogEvent("ending: asked to end during the shut-down, which has %d ms left", kShutDownMs);
      return;
    }
    LogEvent("ending: leaving for the shut-down (at most %d ms)", kShutDownMs);
    throw ProgramEnd{ProgramEnd::Cause::kRequest};
  }
  // Example: one request at 1000 ms sets the deadline to 1000 plus kShutDownMs. The same count
  // before that time returns; a second request, or the same count at a later time, ends at once.
  if (requests == endRequests_ && nowMs < endDeadlineMs_) return;
  LogEvent(requests > endRequests_ ? "ending: asked again, ending at once"
                                   : "ending: the shut-down ran over its time, ending at once");
  atOnce_ = true;
  throw ProgramEnd{ProgramEnd::Cause::kAtOnce};
}

uint32_t TicksSince(Host& host, uint32_t start) {
  uint32_t now = host.Ticks();
  // One wrap at the end of the day is allowed for: with start two ticks before kTicksPerDay and
  // now 3, the answer is 5.
  return now >= start ? now - start : now + kTicksPerDay - start;
}

void WaitTicks(Host& host, int n) {
  if (n <= 0) return;
  uint32_t start = host.Ticks();
  while (TicksSince(host, start) < uint32_t(n)) host.Idle();
}

}  // namespace kit
