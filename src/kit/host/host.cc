#include "kit/host/host.hh"

#include <poll.h>

#include <algorithm>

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
  for (int fd : extraFds) fds.push_back(pollfd{fd, POLLIN, 0});
  for (const Entry& e : sources_) {
    short want = e.source.wanted ? e.source.wanted() : short(POLLIN);
    if (want == 0) continue;
    fds.push_back(pollfd{e.source.fd, want, 0});
    handles.push_back(e.handle);
  }
  if (extraRevents) extraRevents->assign(extraFds.size(), 0);
  int n = poll(fds.data(), fds.size(), timeoutMs);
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

uint32_t TicksSince(Host& host, uint32_t start) {
  uint32_t now = host.Ticks();
  return now >= start ? now - start : now + kTicksPerDay - start;
}

void WaitTicks(Host& host, int n) {
  if (n <= 0) return;
  uint32_t start = host.Ticks();
  while (TicksSince(host, start) < uint32_t(n)) host.Idle();
}

}  // namespace kit
