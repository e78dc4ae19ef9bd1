// A far end played by the test, in the process and on virtual time: each time the program
// sends something, the next reply goes on the line at once; `initial` comes unasked once
// virtual time has moved past the open. It stands in for the built-in modem on COM1.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "kit/host/virtual_host.hh"
#include "kit/serial/serial_line.hh"

namespace xfer_test {

struct Script {
  std::string initial;
  std::deque<std::string> replies;
  std::string heard;  // every byte the program sent
  kit::LineParameters params;
  kit::VirtualHost* host = nullptr;
  int64_t openedMs = 0;
};

class ScriptedLine : public kit::SerialLine {
 public:
  explicit ScriptedLine(std::shared_ptr<Script> s) : s_(std::move(s)) {}
  int Fd() const override { return -1; }
  short Wanted(kit::ByteRing&, kit::ByteRing&, uint16_t&) override { return 0; }
  void Pump(kit::ByteRing& rx, kit::ByteRing& tx, uint16_t&) override {
    bool heardSome = false;
    uint8_t b;
    while (tx.Pop(&b)) {
      s_->heard.push_back(char(b));
      heardSome = true;
    }
    std::string out;
    if (!s_->initial.empty() && s_->host->Millis() > s_->openedMs) out = std::exchange(s_->initial, "");
    if (heardSome && !s_->replies.empty()) {
      out += s_->replies.front();
      s_->replies.pop_front();
    }
    rx.Put(reinterpret_cast<const uint8_t*>(out.data()), out.size());
  }
  bool Lost() const override { return false; }
  std::string Error() const override { return ""; }
  kit::LineParameters Apply(const kit::LineParameters& p) override { return s_->params = p; }
  kit::LineParameters Current() override { return s_->params; }
  uint8_t ModemBits() override { return 0xB0; }
  void SetBreak(bool) override {}
  void FlushInput() override {}
  void FlushOutput() override {}

 private:
  std::shared_ptr<Script> s_;
};

// The script the next port opened on "modem" plays.
inline std::shared_ptr<Script>& NextScript() {
  static std::shared_ptr<Script> next;
  return next;
}

inline std::unique_ptr<kit::SerialLine> OpenScriptedLine(kit::Host&, int* code, std::string*) {
  *code = 0;
  return std::make_unique<ScriptedLine>(NextScript());
}

}  // namespace xfer_test
