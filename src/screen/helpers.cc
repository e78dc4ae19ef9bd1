/*
 * Holds the screen helpers the menus share. They cover text and colour writes at screen or window
 * coordinates, windows and notice boxes, and a stack of saved screens. They also keep a fixed-size
 * stack of cursor states, timed messages, tones and two file checks. Rows and columns are 1-based,
 * and window positions are translated through the current text window. The timed messages and
 * boxes save what they change with PushScreen or PushCursorState and undo it in reverse order
 * before returning.
 */
#include "screen/helpers.hh"

#include <algorithm>
#include <cstdlib>

#include "kit/host/program_end.hh"
#include "kit/log/log.hh"
#include "screen/keys.hh"
#include "screen/text.hh"

namespace quorel {

namespace {

// Colour 0 on 0 writes only the characters, so the text takes whatever colours its cells already
// have.
kit::WriteMode ModeFor(int fg, int bg) { return (fg == 0 && bg == 0) ? kit::WriteMode::kChars : kit::WriteMode::kBoth; }

// Waits one tick at a time until n ticks have passed or a key is waiting (the key stays).
bool WaitForKeyUpTo(App& app, int n) {
  uint32_t start = app.host.Ticks();
  // Polling once per tick, the wait ends early when a key arrives; the key stays in the buffer for
  // the caller.
  while (kit::TicksSince(app.host, start) < uint32_t(n)) {
    if (app.keyboard.KeyPressed()) return true;
    app.host.Idle();
  }
  // A key that arrived during the last tick still counts.
  return app.keyboard.KeyPressed();
}

void Step(App& app, int hz, int ms) {
  app.kit.sound().Tone(hz);
  app.kit.Delay(ms);
}

}  // namespace

void SetColourScheme(App& app) {
  ColourScheme c;
  // Display type 1 gets its own message and panel colours; every other type keeps the ColourScheme
  // defaults.
  if (app.screen.DisplayType() == 1) {
    c.messageColours = Colours{0, 15};
    c.panelColours = Colours{4, 7};
  }
  app.scr.colours = c;
}

void WriteAt(App& app, int row, int col, std::string_view text, int fg, int bg) {
  // Text is cut to 80 characters; the right screen edge is not checked here.
  app.screen.WriteScreen(col, row, text.substr(0, std::min<size_t>(text.size(), 80)), kit::Attr(fg, bg),
                         ModeFor(fg, bg));
}

void WriteInWindow(App& app, int row, int col, std::string_view text, int fg, int bg) {
  const kit::Rect& w = app.screen.TextWindow();
  int sc = w.left + col - 1, sr = w.top + row - 1;
  // Text starting outside the window is dropped and text running past its right edge is cut: with
  // window left 25, column 13 is screen column 37, leaving right - 37 + 1 cells.
  if (row < 1 || col < 1 || sr > w.bottom || sc > w.right) return;
  size_t room = size_t(w.right - sc + 1);
  app.screen.WriteScreen(sc, sr, text.substr(0, std::min(text.size(), room)), kit::Attr(fg, bg), ModeFor(fg, bg));
}

void ColourArea(App& app, int row1, int col1, int row2, int col2, int fg, int bg) {
  // Both corners are inclusive: columns 3..79 colour 77 cells a row.
  for (int r = row1; r <= row2; ++r) app.screen.ColourScreen(col1, r, col2 - col1 + 1, kit::Attr(fg, bg));
}

void ColourAreaInWindow(App& app, int row1, int col1, int row2, int col2, int fg, int bg) {
  // The width passed is col2 - col1, one cell fewer than ColourArea gives for the same columns.
  for (int r = row1; r <= row2; ++r) app.screen.ColourInWindow(col1, r, col2 - col1, kit::Attr(fg, bg));
}

void BlankArea(App& app, int row1, int col1, int row2, int col2) {
  // An inverted column range writes nothing; an inverted row range also writes nothing, since the
  // loop does not run.
  if (col2 < col1) return;
  std::string blanks(size_t(col2 - col1 + 1), ' ');
  // Attribute 0 in character-only mode writes spaces and keeps the cells' colours.
  for (int r = row1; r <= row2; ++r) app.screen.WriteScreen(col1, r, blanks, 0, kit::WriteMode::kChars);
}

void ShowScreenImage(App& app, int n) {
  // An image number outside the list, or an image of the wrong size, leaves the screen as it is
  // and skips the version text.
  if (n < 1 || n > int(app.screenImages.size())) return;
  const ScreenImage& img = app.screenImages[size_t(n - 1)];
  if (img.size() != size_t(kScreenImageSize)) return;
  app.screen.RestoreAll(img);
  WriteAt(app, 2, 12, app.versionText, 0, 0);
}

// The erase operations work on screen rows inside the current text window.
void EraseLine(App& app) {
  const kit::Rect& w = app.screen.TextWindow();
  BlankArea(app, app.screen.CursorRow(), w.left, app.screen.CursorRow(), w.right);
}

void EraseLineToCursor(App& app) {
  const kit::Rect& w = app.screen.TextWindow();
  BlankArea(app, app.screen.CursorRow(), w.left, app.screen.CursorRow(), app.screen.CursorCol());
}

void EraseAboveToCursor(App& app) {
  const kit::Rect& w = app.screen.TextWindow();
  // The window's rows above the cursor are blanked whole, then the cursor row up to and including
  // the cursor's column.
  BlankArea(app, w.top, w.left, app.screen.CursorRow() - 1, w.right);
  EraseLineToCursor(app);
}

void EraseToEndOfLine(App& app) {
  const kit::Rect& w = app.screen.TextWindow();
  BlankArea(app, app.screen.CursorRow(), app.screen.CursorCol(), app.screen.CursorRow(), w.right);
}

void EraseToEndOfArea(App& app, int lastRow) {
  const kit::Rect& w = app.screen.TextWindow();
  int col = app.screen.CursorCol(), row = app.screen.CursorRow();
  EraseToEndOfLine(app);
  // lastRow counts from the window's top while row is the cursor's screen row; the cursor is then
  // put back where it was.
  BlankArea(app, row + 1, w.left, w.top + lastRow - 1, w.right);
  app.screen.SetCursorAbsolute(col, row);
}

void CursorLeftBy(App& app, int n) {
  const kit::Rect& w = app.screen.TextWindow();
  // Cursor moves stop at the window's edges instead of wrapping.
  app.screen.SetCursorAbsolute(std::max(w.left, app.screen.CursorCol() - n), app.screen.CursorRow());
}

void CursorRightBy(App& app, int n) {
  const kit::Rect& w = app.screen.TextWindow();
  app.screen.SetCursorAbsolute(std::min(w.right, app.screen.CursorCol() + n), app.screen.CursorRow());
}

void CursorUpBy(App& app, int n) {
  const kit::Rect& w = app.screen.TextWindow();
  app.screen.SetCursorAbsolute(app.screen.CursorCol(), std::max(w.top, app.screen.CursorRow() - n));
}

kit::WindowId OpenNoticeBox(App& app, int row, std::string_view text) {
  // The box is centred on column 40: a 20-character text gives h = 11 and columns 29..51, the text
  // written after one space.
  int h = int(text.size()) / 2 + 1;
  kit::WindowId w = OpenWindow(app, 40 - h, row, 40 + h, row, 14, 1, kDoubleBorder, 4, 0);
  WriteInWindow(app, 1, 1, " " + std::string(text), 14, 1);
  return w;
}

kit::WindowId OpenWindow(App& app, int left, int top, int right, int bottom, int textFg, int textBg, int borderStyle,
                         int borderFg, int borderBg) {
  kit::WindowSpec layout;
  layout.interior = kit::Rect{left, top, right, bottom};
  kit::CursorShape shape = app.screen.GetCursorShape();
  layout.cursorStart = shape.start;
  layout.cursorEnd = shape.end;
  layout.textAttr = kit::Attr(textFg, textBg);
  layout.borderStyle = borderStyle;
  layout.borderAttr = kit::Attr(borderFg, borderBg);
  return app.screen.ShowWindow(layout);
}

void TitleWindow(App& app, kit::WindowId w, std::string_view text, int fg, int bg, int place) {
  app.screen.TitleWindow(w, text, kit::Attr(fg, bg), place);
}

void CloseWindow(App& app, kit::WindowId w) { app.screen.CloseWindow(w); }

// Each push saves the whole screen; PopScreen restores the latest one.
void PushScreen(App& app) { app.scr.screenStack.push_back(app.screen.SaveAll()); }

void PopScreen(App& app) {
  // An empty stack restores nothing, but the text window is reset in either case.
  if (!app.scr.screenStack.empty()) {
    app.screen.RestoreAll(app.scr.screenStack.back());
    app.scr.screenStack.pop_back();
  }
  app.screen.SetTextWindow(kit::Rect{});
}

void PushCursorState(App& app) {
  // The colours under the cursor are saved with its visibility and shape and become the text
  // attribute again on pop.
  kit::Cell under = app.screen.Get(app.screen.CursorCol(), app.screen.CursorRow());
  CursorStateEntry e{app.screen.CursorVisible(), app.screen.GetCursorShape(), uint8_t(kit::AttrFg(under.attr)),
                     uint8_t(kit::AttrBg(under.attr))};
  // A push on a full stack overwrites the top entry.
  if (app.scr.cursorDepth < int(app.scr.cursorStack.size())) ++app.scr.cursorDepth;
  app.scr.cursorStack[size_t(app.scr.cursorDepth - 1)] = e;
}

void PopCursorState(App& app) {
  // A pop with nothing pushed does nothing.
  if (app.scr.cursorDepth <= 0) return;
  const CursorStateEntry& e = app.scr.cursorStack[size_t(app.scr.cursorDepth - 1)];
  if (e.visible) {
    // The shape is set back only for a visible cursor; a hidden one is just hidden.
    app.screen.SetCursorShape(e.shape);
    app.screen.SetCursorVisible(true);
  } else {
    app.screen.SetCursorVisible(false);
  }
  app.screen.SetTextAttr(kit::Attr(e.fg, e.bg));
  --app.scr.cursorDepth;
}

void CursorOn(App& app) {
  if (!app.screen.CursorVisible()) app.screen.SetCursorVisible(true);
}

void CursorOff(App& app) {
  if (app.screen.CursorVisible()) app.screen.SetCursorVisible(false);
}

void BlockCursor(App& app) { app.screen.SetCursorShape(kit::CursorShape{0, 7}); }

void StatusMessage(App& app, std::string_view text, int ticks, bool tone) {
  std::string line = text::Centre(text.substr(0, std::min<size_t>(text.size(), 80)), 80);
  const Colours& c = app.scr.colours.messageColours;
  // With ticks 0 the line is only written on the message row and nothing is saved; otherwise the
  // screen and cursor are saved, the line shown until a key or the time runs out, and both
  // restored.
  if (ticks == 0) {
    WriteAt(app, app.scr.messageRow, 1, line, c.fg, c.bg);
    return;
  }
  PushScreen(app);
  PushCursorState(app);
  CursorOff(app);
  WriteAt(app, app.scr.messageRow, 1, line, c.fg, c.bg);
  if (tone) WarningTone(app);
  // Flushing before the wait keeps an earlier key from cutting it short, and flushing after keeps
  // the key that ended it from reaching the menu.
  app.keyboard.Flush();
  WaitForKeyUpTo(app, ticks);
  app.keyboard.Flush();
  PopCursorState(app);
  PopScreen(app);
}

void MessageBox(App& app, int row, std::string_view text, int ticks, bool chirp) {
  PushCursorState(app);
  CursorOff(app);
  kit::WindowId w = OpenNoticeBox(app, row, text);
  if (chirp) Chirp(app);
  WaitForKeyUpTo(app, ticks);
  CloseWindow(app, w);
  PopCursorState(app);
}

// An alert always chirps and waits the common message time.
void AlertBox(App& app, int row, std::string_view text) { MessageBox(app, row, text, app.scr.messageTicks, true); }

void AccessDenied(App& app) {
  kit::WindowId w = OpenWindow(app, 18, 13, 62, 13, 14, 0, kDoubleBorder, 4, 0);
  WriteInWindow(app, 1, 2, " ACCESS DENIED: Enter Master Password First.", 14, 0);
  WarningTone(app);
  // WaitTicksOrKey flushes first, so only a new key ends the wait early.
  WaitTicksOrKey(app, app.scr.messageTicks);
  CloseWindow(app, w);
}

void WindowMessage(App& app, int row, std::string_view text, int width, int ticks) {
  PushCursorState(app);
  CursorOff(app);
  // Width 0 writes the text as given, otherwise it is centred in width; a negative row asks for
  // the Press Any Key line below the message, centred in the same width.
  std::string line = width != 0 ? text::Centre(text, width) : std::string(text);
  // The message row is the absolute value: -5 writes on row 5 and the prompt on row 6.
  int r = std::abs(row);
  WriteInWindow(app, r, 1, line, 0, 15);
  // With ticks 0 or less the message is only written, with no tone, prompt or wait.
  if (ticks > 0) {
    if (row < 0) WriteInWindow(app, r + 1, 1, text::Centre("< Press Any Key to Continue > ", width), 0, 15);
    WarningTone(app);
    WaitForKeyUpTo(app, ticks);
    app.keyboard.Flush();
  }
  PopCursorState(app);
}

void FatalError(App& app, std::string_view text) {
  std::string lines[3] = {"[ FATAL ERROR ENCOUNTERED ]",
                          "--> " + std::string(text.substr(0, std::min<size_t>(text.size(), 80))) + "<--",
                          "[ PROGRAM HALTED ! ]\a\a"};
  std::string farewell;
  for (const std::string& l : lines) {
    app.screen.ClearEol();
    app.screen.PutText(l);
    app.screen.PutText("\r\n");
    // Each line is printed on screen and also gathered into the farewell text handed to the kit.
    farewell += l + "\n";
  }
  app.kit.SetFarewell(farewell);
  WaitTicksOrKey(app, app.scr.messageTicks);
  CursorOn(app);
  kit::LogEvent("fatal error %.*s: the program ends", int(text.size()), text.data());
  // The function never returns normally; it ends by throwing kit::ProgramEnd.
  throw kit::ProgramEnd{kit::ProgramEnd::Cause::kFatalError};
}

void WarningTone(App& app) {
  Step(app, app.scr.tonePitch, app.scr.toneStepMs);
  // The middle step is 1000 Hz lower: after LoudTone that is 3000, 2000, 3000 Hz at 80 ms each.
  Step(app, app.scr.tonePitch - 1000, app.scr.toneStepMs);
  Step(app, app.scr.tonePitch, app.scr.toneStepMs);
  app.kit.sound().NoTone();
}

void Chirp(App& app) {
  Step(app, 3000, 40);
  Step(app, 2000, 40);
  Step(app, 3000, 40);
  app.kit.sound().NoTone();
}

void LoudTone(App& app) {
  // LoudTone and QuietTone only set what WarningTone plays next; nothing sounds here.
  app.scr.tonePitch = 3000;
  app.scr.toneStepMs = 80;
}

void QuietTone(App& app) {
  app.scr.tonePitch = 4200;
  app.scr.toneStepMs = 40;
}

bool WaitTicksOrKey(App& app, int n) {
  app.keyboard.Flush();
  return WaitForKeyUpTo(app, n);
}

bool EscapePressed(App& app) {
  while (app.keyboard.KeyPressed()) {
    // Keys are read and dropped until an Esc (27) or an empty buffer; after an Esc the rest of the
    // buffer is flushed too.
    if (ReadWholeKey(app) == 27) {
      app.keyboard.Flush();
      return true;
    }
  }
  return false;
}

bool FileExists(std::string_view name) {
  std::vector<kit::dos::DirEntry> found;
  // The name is cut to 67 characters, and any search result other than kOk counts as absent.
  return kit::dos::FindFiles(name.substr(0, std::min<size_t>(name.size(), 67)), kit::dos::kAnyFile, found) ==
         kit::dos::kOk;
}

bool IsCompressedFile(std::string_view name) {
  namespace dos = kit::dos;
  std::vector<dos::DirEntry> found;
  if (dos::FindFiles(name, dos::kAnyFile, found) != dos::kOk) return false;
  uint8_t attr = found.front().attr;
  // A read-only file has its attributes cleared before opening; if that fails they are set back
  // and the file counts as not compressed.
  if ((attr & dos::kReadOnly) && dos::SetAttr(name, 0) != dos::kOk) {
    dos::SetAttr(name, attr);
    return false;
  }
  uint8_t head[12];
  size_t got = 0;
  dos::File f;
  int rc = f.Open(name, dos::File::Mode::kRead);
  if (rc == dos::kOk) rc = f.Read(head, sizeof head, &got);
  f.Close();
  // Any nonzero attributes are written back after the read, which puts a read-only bit back on.
  if (attr != 0) dos::SetAttr(name, attr);
  // A file that cannot be opened or read, or holds fewer than 12 bytes, is not compressed.
  if (rc != dos::kOk || got != sizeof head) return false;
  static const uint8_t kMark[6] = {0xFC, 0xAB, 0x0E, 0x9D, 0xE1, 0xE4};
  // The six bytes at offset 6 of the header must equal kMark.
  if (!std::equal(kMark, kMark + 6, head + 6)) return false;
  // Here every regular file shows the archive bit, so a file with no other bit counts as
  // having none (or a received marked file would never become read-only).
  if ((attr & ~dos::kArchive) == 0) dos::SetAttr(name, dos::kReadOnly);
  return true;
}

}  // namespace quorel
