// The capture log and the printer echo: everything shown in terminal mode (received
// bytes after bit 7 is cleared, escape sequences included, and typed characters
// under local echo) can also go to a log file and to a printer. A write failure
// closes the log or ends the echo by itself, with a notice.
#pragma once

#include <cstdint>

#include "app/app.hh"

namespace quorel {

void CaptureChar(App& app, uint8_t c);
// CaptureChar of each byte in turn, the log taking the block in one piece.
void CaptureBlock(App& app, const uint8_t* data, size_t n);
// The log keeps bytes in memory between passes of the terminal loop; this writes them out
// (a failure is reported and closes the log as a failed write does).
void FlushCapture(App& app);

void OpenCaptureLog(App& app);     // Alt-O
void CloseCaptureLog(App& app);    // Alt-C
void TogglePrinterEcho(App& app);  // Alt-P

}  // namespace quorel
