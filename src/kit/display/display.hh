// Draws the screen model on a real terminal. Only the Linux kit has one.
#pragma once

namespace kit {

class TextScreen;

class Display {
 public:
  virtual ~Display() = default;
  // Brings the terminal up to date with the model; cheap when nothing changed.
  virtual void Present(const TextScreen& screen) = 0;
};

}  // namespace kit
