// Tones. On a terminal a tone sequence becomes one bell; the headless kit records them.
#pragma once

#include <cstdint>
#include <vector>

namespace kit {

class Sound {
 public:
  virtual ~Sound() = default;
  virtual void Tone(int hz) = 0;
  virtual void NoTone() = 0;
};

// Records every tone with the virtual time it started.
class RecordedSound : public Sound {
 public:
  struct Event {
    int hz;          // 0 = silence
    int64_t atMs;
  };
  explicit RecordedSound(const int64_t* clockMs) : clockMs_(clockMs) {}
  void Tone(int hz) override { events.push_back(Event{hz, *clockMs_}); }
  void NoTone() override { events.push_back(Event{0, *clockMs_}); }
  std::vector<Event> events;

 private:
  const int64_t* clockMs_;
};

}  // namespace kit
