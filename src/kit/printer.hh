// Printers LPT1..LPT3 (filled in with the printer kit).
#pragma once

#include <memory>

namespace kit {

class PrinterKit {
 public:
  virtual ~PrinterKit() = default;
};

std::unique_ptr<PrinterKit> MakePrinterKit();

}  // namespace kit
