/*
 * Shows a file's bytes as text in a window at columns 4..77, rows 12..24, one page of 13 lines at
 * a time. ViewFile asks for the name and checks it. ShowContents reads 1024-byte pieces and passes
 * every byte to PutViewedByte, which keeps the column, the line count and the previous byte in a
 * PageWriter. When a page fills, it waits for a key with the clock running, and Esc or Q stops
 * viewing.
 */
#include "util/viewer.hh"

#include "screen/clock.hh"
#include "screen/helpers.hh"
#include "screen/keys.hh"
#include "screen/text.hh"

namespace quorel {

namespace dos = kit::dos;

namespace {

constexpr int kLineCells = 73;
constexpr int kPageLines = 13;
constexpr size_t kPiece = 1024;

void WaitForKeyWithClock(App& app) {
  while (!app.keyboard.KeyPressed()) {
    FrameClock(app);
    IdleUntilNextSecond(app);
  }
}

void NewLine(App& app, PageWriter& w) {
  app.screen.PutText("\r\n");
  w.column = 1;
}

void EndLine(App& app, PageWriter& w) {
  ++w.lines;
  // Once lines passes kPageLines, no newline is written, so the window does not scroll until the
  // page pause has read its key.
  if (w.lines <= kPageLines) NewLine(app, w);
}

void PutCell(App& app, PageWriter& w, uint8_t c) {
  app.screen.PutChar(c);
  ++w.column;
}

// Shows the file's bytes until its end, a read error or Esc.
void ShowContents(App& app, dos::File& f) {
  app.screen.SetTextWindow(kit::Rect{4, 12, 77, 24});
  app.screen.SetTextAttr(kit::Attr(7, 1));
  app.screen.GotoXY(1, 1);
  PageWriter w;
  uint8_t buf[kPiece];
  for (;;) {
    size_t got = 0;
    // A read error ends the file like a short read does.
    if (f.Read(buf, sizeof buf, &got) != dos::kOk) got = 0;
    for (size_t i = 0; i < got; ++i)
      if (!PutViewedByte(app, w, buf[i])) {
        app.screen.SetTextWindow(kit::Rect{});
        return;
      }
    // A file whose size is a multiple of 1024 ends with one more read that returns 0.
    if (got < kPiece) break;
  }
  // The key is waited for but not read here; the Flush in ViewFile discards it.
  WaitForKeyWithClock(app);
  app.screen.SetTextWindow(kit::Rect{});
}

}  // namespace

bool PutViewedByte(App& app, PageWriter& w, uint8_t c) {
  // CR ends a line, and an LF right after it is skipped, so CRLF counts once while a lone LF still
  // ends a line.
  if (c == 13) {
    EndLine(app, w);
  } else if (c == 10) {
    // A line feed alone ends a line too, as in the text files of this system.
    if (w.previous != 13) EndLine(app, w);
  } else if (c >= 32) {
    PutCell(app, w, c);
  } else {
    PutCell(app, w, ' ');  // control bytes never act on the screen
  }
  // Since NewLine sets column to 1, a line wraps after its 73rd cell.
  if (w.column > kLineCells) EndLine(app, w);
  w.previous = c;
  if (w.lines > kPageLines) {
    WaitForKeyWithClock(app);
    // Esc or Q ends viewing, and any other key shows the next page.
    uint8_t k = ReadMenuKey(app);
    if (k == key::kEsc || k == 'Q') return false;
    NewLine(app, w);
    w.lines = 1;
  }
  return true;
}

void ViewFile(App& app) {
  PushCursorState(app);
  PushScreen(app);
  ShowScreenImage(app, 9);
  FrameClock(app);
  WriteAt(app, 8, 30, "VIEW FILE CONTENTS", 0, 7);
  WriteAt(app, 9, 5, "Enter Filename :", 0, 0);
  WriteAt(app, 10, 5, "Press [Esc] to Exit                   ", 0, 0);
  std::string name = EditText(app, 9, 20, 32, app.util.lastUtilityName);
  if (app.lastKey != key::kEsc && !name.empty()) {
    name = text::StripLeading(name, ' ');
    app.util.lastUtilityName = name;
    WriteAt(app, 10, 5, "Press Any Key to Continue   or  [Esc] exit ", 0, 0);
    uint8_t attr = 0;
    dos::File f;
    if (dos::HasWildcards(name)) {
      AlertBox(app, 14, "* *  Error: Invalid Filename. No \"Wildcards\" Allowed !  * *");
    } else if (!FileExists(name)) {
      AlertBox(app, 14, "* *  ERROR: File Does Not Exist   * * *");
    } else if (dos::GetAttr(name, attr) != dos::kOk || (attr & (dos::kHidden | dos::kSystem | dos::kVolumeLabel))) {
      AlertBox(app, 14, "* *   ERROR: Invalid Filename Reference   * *");
    } else if (f.Open(name, dos::File::Mode::kRead) != dos::kOk) {
      // Reading needs no write permission, so the attributes stay as they are.
      AlertBox(app, 14, "* * ERROR: Cannot Open File * *");
    } else {
      ShowContents(app, f);
      f.Close();
    }
  }
  PopScreen(app);
  PopCursorState(app);
  // Clearing lastKey and flushing keeps the key that ended viewing from reaching the caller.
  app.lastKey = 0;
  app.keyboard.Flush();
}

}  // namespace quorel
