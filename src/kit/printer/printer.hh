// Printers LPT1..LPT3. LPTn goes where QUOREL_LPTn says: a file or device path
// (opened for appending) or "|command" (a pipe to a spooler); "|lp" when unset.
// A write that fails (device gone, spooler ended) is the printer-off-line case.
// SIGPIPE is ignored once a pipe printer opens, so a dead spooler makes a write
// fail instead of ending the program. The spooler's own output is discarded, so it
// never reaches the user's terminal.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace kit {

class Printer {
 public:
  virtual ~Printer() = default;     // closes, ignoring errors
  // False when the printer is off line; all or nothing as far as the caller is concerned.
  virtual bool Write(const void* data, size_t n) = 0;
  // False when the device reports an error at the end (a spooler that failed).
  virtual bool Close() = 0;
};

class SpoolerStrays;

class PrinterKit {
 public:
  PrinterKit();
  // Stops spoolers still running from printers already closed.
  virtual ~PrinterKit();
  // Opens LPTn (1..3) for output; null when it cannot be opened.
  virtual std::unique_ptr<Printer> Open(int port);
  // Where LPTn goes: the value of QUOREL_LPTn, else "|lp".
  static std::string Destination(int port);

 private:
  // Shared with the spooler printers, which may outlive the kit.
  std::shared_ptr<SpoolerStrays> strays_;
};

std::unique_ptr<PrinterKit> MakePrinterKit();

}  // namespace kit
