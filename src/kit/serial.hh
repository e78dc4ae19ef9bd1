// Serial ports COM1..COM4 (filled in with the serial kit).
#pragma once

#include <memory>

namespace kit {

class Host;

class SerialKit {
 public:
  explicit SerialKit(Host& host) : host_(host) {}
  virtual ~SerialKit() = default;

 protected:
  Host& host_;
};

std::unique_ptr<SerialKit> MakeSerialKit(Host& host);

}  // namespace kit
