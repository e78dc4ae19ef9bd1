/*
 * Builds the PrinterKit declared beside it, which has no members beyond its destructor.
 */
#include "kit/printer.hh"

namespace kit {

std::unique_ptr<PrinterKit> MakePrinterKit() { return std::make_unique<PrinterKit>(); }

}  // namespace kit
