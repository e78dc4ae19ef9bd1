/*
 * Copies terminal bytes to a log file and to a printer. CaptureChar and CaptureBlock keep log
 * bytes in logPending and write them once kLogChunk bytes have built up or when FlushCapture is
 * called; bytes for the printer are written one at a time. OpenCaptureLog asks for a file name in
 * a window and opens the file to create or append, and CloseCaptureLog writes what is left and
 * closes it. TogglePrinterEcho opens or closes the printer. A failed log write closes the log, and
 * a failed printer write turns echo off, each with a notice.
 */
#include "terminal/capture.hh"

#include <string>

#include "screen/helpers.hh"
#include "screen/keys.hh"
#include "screen/text.hh"
#include "terminal/screen_writer.hh"
#include "terminal/terminal.hh"

namespace quorel {

namespace {

namespace dos = kit::dos;

// Bytes kept in memory before the log is written even within one pass.
constexpr size_t kLogChunk = 16384;
constexpr int kLogWindowWidth = 58;
constexpr int kLogMessageTicks = 1092;
constexpr const char* kInvalidPathname = "ERROR : Invalid Pathname. Cannot Open File.";

// The buffered bytes are dropped, and the log counts as closed even when Close fails.
void CloseLogAfterFailure(App& app) {
  CaptureState& c = app.capture;
  c.logPending.clear();
  TerminalNotice(app, " ERROR: Cannot write to disk. Closing Log File. ", 81);
  if (c.log.Close() != dos::kOk)
    TerminalNotice(app, " WARNING: Cannot close Log File.  Some Data May be Lost. ", 81);
  c.logOpen = false;
}

// Dropping the device means echo stays off until it is toggled on again, which opens the port
// anew.
void PrinterOffLine(App& app) {
  CaptureState& c = app.capture;
  c.printerEcho = false;
  c.printer.reset();
  WarningTone(app);
  TerminalNotice(app, " ERROR: Printer is OFFLINE.  Toggling Printer Echo to  \"OFF\" ", 73);
}

void LogMessage(App& app, std::string_view text) { WindowMessage(app, 2, text, kLogWindowWidth, kLogMessageTicks); }

// The answer to "File Exists": the key upper-cased, shown where it was asked.
uint8_t AskExistingFileChoice(App& app) {
  WriteInWindow(app, 2, 1, " WARNING !  File Exists .                                  ", 0, 7);
  WriteInWindow(app, 3, 1, " Select: [A]ppend, [O]verwrite, [N]ew-File, e[X]it ? [ ]   ", 0, 7);
  app.screen.GotoXY(55, 3);
  // ReadMenuKey upper-cases the key, so 'a' and 'A' both choose append.
  uint8_t choice = ReadMenuKey(app);
  CursorOff(app);
  WriteInWindow(app, 3, 55, std::string(1, char(choice)), 0, 7);
  app.keyboard.Flush();
  return choice;
}

enum class LogAsk { kOpened, kGiveUp };

LogAsk AskAndOpenLog(App& app) {
  CaptureState& c = app.capture;
  for (;;) {
    WriteInWindow(app, 1, 1, " Enter Log Filename [                                ]  ", 14, 0);
    // The last log name is offered as the starting text; the first printable key replaces it.
    std::string name = EditText(app, 1, 22, 32, app.setup.logFileName.Text());
    name = text::Upper(text::StripLeading(name, ' '));
    // 27 is Esc leaving the editor.
    if (name.empty() || app.lastKey == 27) return LogAsk::kGiveUp;
    if (dos::HasWildcards(name)) {
      LogMessage(app, "ERROR: Invalid Filename.  No \"Wildcards\" Allowed.");
      return LogAsk::kGiveUp;
    }
    // When no file is found the choice stays at overwrite, which creates the file.
    uint8_t choice = 'O';
    std::vector<dos::DirEntry> found;
    int rc = dos::FindFiles(name, dos::kReadOnly | dos::kHidden | dos::kSystem | dos::kVolumeLabel | dos::kArchive,
                            found);
    // A device or FIFO is no file for a log (the remote's bytes would reach it raw): the
    // search reports it as a path not found.
    if (rc == dos::kPathNotFound || rc == dos::kDriveNotReady) {
      LogMessage(app, kInvalidPathname);
      return LogAsk::kGiveUp;
    }
    if (rc == dos::kOk) {
      // Only the first match's attributes are checked.
      if (found.front().attr & dos::kReadOnly) {
        LogMessage(app, " ERROR: File exists & is \"Read-Only\". Cannot Open File. ");
        return LogAsk::kGiveUp;
      }
      choice = AskExistingFileChoice(app);
    }
    // New-File blanks the question row and asks for a name again.
    if (choice == 'N') {
      WriteInWindow(app, 3, 1, std::string(kLogWindowWidth, ' '), 14, 0);
      continue;
    }
    if (choice != 'O' && choice != 'A') return LogAsk::kGiveUp;
    dos::SetAttr(name, 0);
    dos::File f;
    rc = f.Open(name, choice == 'O' ? dos::File::Mode::kCreate : dos::File::Mode::kAppend);
    if (rc != dos::kOk) {
      // Replaced by a device or FIFO since the search: the same answer as the search gives.
      LogMessage(app, rc == dos::kPathNotFound ? kInvalidPathname
                      : choice == 'O'          ? "ERROR: Cannot Open Log File. "
                                               : "ERROR : Cannot Open Log File. ");
      return LogAsk::kGiveUp;
    }
    c.log = std::move(f);
    c.logPending.clear();
    // Only a changed name marks the set-up for saving.
    if (name != app.setup.logFileName.Text()) app.setupDirty = true;
    app.setup.logFileName.Assign(name);
    c.logOpen = true;
    WarningTone(app);
    WindowMessage(app, 3, "Log File Now Open !", kLogWindowWidth, 0);
    // Waits up to 36 ticks, or until a key, so the message can be read.
    WaitTicksOrKey(app, 36);
    return LogAsk::kOpened;
  }
}

}  // namespace

void CaptureChar(App& app, uint8_t c) {
  CaptureState& s = app.capture;
  if (s.logOpen) {
    s.logPending.push_back(char(c));
    if (s.logPending.size() >= kLogChunk) FlushCapture(app);
  }
  if (s.printerEcho) {
    // A carriage return is followed by a new line: a printed line ends CR CR LF.
    bool ok = c == 13 ? s.printer && s.printer->Write("\r\r\n", 3) : s.printer && s.printer->Write(&c, 1);
    if (!ok) PrinterOffLine(app);
  }
}

void CaptureBlock(App& app, const uint8_t* data, size_t n) {
  CaptureState& s = app.capture;
  // With only the log in use the block is added in one go. With printer echo on, each byte goes
  // through CaptureChar so that carriage returns get their line ends on paper.
  if (s.logOpen && !s.printerEcho) {
    s.logPending.append(reinterpret_cast<const char*>(data), n);
    if (s.logPending.size() >= kLogChunk) FlushCapture(app);
    return;
  }
  for (size_t i = 0; i < n; ++i) CaptureChar(app, data[i]);
}

void FlushCapture(App& app) {
  CaptureState& s = app.capture;
  if (!s.logOpen || s.logPending.empty()) return;
  int rc = s.log.Write(s.logPending.data(), s.logPending.size());
  // The pending bytes are dropped whether or not the write succeeds.
  s.logPending.clear();
  if (rc != dos::kOk) CloseLogAfterFailure(app);
}

void OpenCaptureLog(App& app) {
  if (app.capture.logOpen) {
    WarningTone(app);
    TerminalNotice(app, "WARNING: Cannot Open Log File.  Log File is ALREADY OPEN !", 73);
    return;
  }
  SaveCursor(app);
  PushCursorState(app);
  kit::WindowId w = OpenWindow(app, 12, 9, 69, 11, 14, 0, kDoubleBorder, 4, 0);
  AskAndOpenLog(app);
  CloseWindow(app, w);
  // The terminal area is selected again before the saved cursor is put back.
  SelectTerminalArea(app);
  RestoreCursor(app);
  PopCursorState(app);
}

void CloseCaptureLog(App& app) {
  CaptureState& s = app.capture;
  if (!s.logOpen) {
    WarningTone(app);
    TerminalNotice(app, "ERROR: Log File NOT Open !", 73);
    return;
  }
  // What is still in memory goes out first; a failure here is not reported.
  if (!s.logPending.empty()) s.log.Write(s.logPending.data(), s.logPending.size());
  s.logPending.clear();
  s.log.Close();
  TerminalNotice(app, "Log File CLOSED !", 73);
  s.logOpen = false;
}

void TogglePrinterEcho(App& app) {
  CaptureState& s = app.capture;
  s.printerEcho = !s.printerEcho;
  std::string message;
  if (s.printerEcho) {
    message = " Toggling Printer ON ";
    // Only ports 1 to 3 from the set-up replace the device; any other value keeps the device used
    // last.
    if (app.setup.printerPort >= 1 && app.setup.printerPort <= 3) s.printerDevice = app.setup.printerPort;
    s.printer = app.kit.printers().Open(s.printerDevice);
    // When the port cannot be opened, echo is switched back off and the error replaces the
    // message.
    if (!s.printer) {
      s.printerEcho = false;
      WarningTone(app);
      message = " ERROR: Cannot open printer port. ";
    }
  } else {
    message = " Toggling Printer OFF";
    if (s.printer) s.printer->Close();
    s.printer.reset();
  }
  TerminalNotice(app, message, 73);
}

}  // namespace quorel
