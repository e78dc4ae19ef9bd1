// Test helpers for the modem command layer: a modem played by the test on the far end of a
// pty, a watch on what a screen row shows while the program waits, and environment settings.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/host/virtual_host.hh"
#include "support/env_var.hh"

namespace comm_test {

using testing_support::EnvVar;

// Runs f at every idle step of the host, after what ran there before, until the returned
// token is dropped.
using IdleToken = std::shared_ptr<bool>;
inline IdleToken AddIdleHook(kit::VirtualHost& host, std::function<void()> f) {
  auto alive = std::make_shared<bool>(true);
  host.onIdle = [before = host.onIdle, f, weak = std::weak_ptr<bool>(alive)] {
    if (before) before();
    if (!weak.expired()) f();
  };
  return alive;
}

// It echoes what the program types (unless echo is off) and answers each command line after a
// short think: the answer for the line's text from "AT" on, else `otherwise`. Silent, it says
// nothing at all; chatty, it sends a byte at every idle step. It is one of the host's
// descriptors, so it runs while the program waits.
class ScriptedModem {
 public:
  explicit ScriptedModem(kit::VirtualHost& host) : host_(host) {
    char name[128];
    openpty(&master_, &slave_, name, nullptr, nullptr);
    path_ = name;
    fcntl(master_, F_SETFL, O_NONBLOCK);
    handle_ = host.Io().Add(master_, [] { return short(POLLIN); }, [this](short) { OnReadable(); });
    hook_ = AddIdleHook(host, [this] { OnIdle(); });
  }
  ~ScriptedModem() {
    host_.Io().Remove(handle_);
    close(master_);
    close(slave_);
  }
  const std::string& path() const { return path_; }

  std::map<std::string, std::string> answers;
  std::string otherwise;
  bool echo = true;
  bool silent = false;
  bool chatty = false;
  std::string heard;  // every byte the program sent
  // An answer written "1~0" comes in parts, each pauseMs after the one before.
  int64_t pauseMs = 0;
  static constexpr int64_t kThinkMs = 250;

 private:
  void OnReadable() {
    char buf[256];
    ssize_t n;
    while ((n = read(master_, buf, sizeof buf)) > 0) {
      heard.append(buf, size_t(n));
      if (silent) continue;
      if (echo) Write(std::string(buf, size_t(n)));
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\r') {
          line_.push_back(buf[i]);
          continue;
        }
        size_t at = line_.find("AT");
        std::string key = at == std::string::npos ? line_ : line_.substr(at);
        auto it = answers.find(key);
        std::string answer = it != answers.end() ? it->second : otherwise;
        int64_t due = host_.Millis() + kThinkMs;
        for (size_t from = 0; !answer.empty() && from <= answer.size(); due += pauseMs) {
          size_t to = std::min(answer.find('~', from), answer.size());
          due_.push_back({due, answer.substr(from, to - from)});
          from = to + 1;
        }
        line_.clear();
      }
    }
  }
  void OnIdle() {
    while (!due_.empty() && due_.front().first <= host_.Millis()) {
      Write(due_.front().second);
      due_.pop_front();
    }
    if (chatty) Write("x");
  }
  void Write(const std::string& s) {
    if (write(master_, s.data(), s.size()) < 0) return;
  }

  kit::VirtualHost& host_;
  int master_ = -1, slave_ = -1, handle_ = 0;
  IdleToken hook_;
  std::string path_, line_;
  std::deque<std::pair<int64_t, std::string>> due_;
};

// The distinct texts a stretch of a screen row showed while the program waited.
class RowWatch {
 public:
  template <class Kit>
  RowWatch(Kit& kit, int row, int col = 1, int len = 80) {
    hook_ = AddIdleHook(kit.vhost(), [this, &kit, row, col, len] {
      std::string text = kit.Text(col, row, len);
      if (seen_.empty() || seen_.back() != text) seen_.push_back(text);
    });
  }
  bool Saw(const std::string& text) const {
    for (const std::string& s : seen_)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  const std::vector<std::string>& seen() const { return seen_; }

 private:
  std::vector<std::string> seen_;
  IdleToken hook_;
};

}  // namespace comm_test
