/*
 * Turns raw keyboard reads into the one-byte codes of key::, and builds the field editor, the
 * password entry and the Y/N question on top of them. An extended key arrives as a 0 byte followed
 * by its scan code, which ExtendedKeyCode or AltLetterCode then maps. EditText and EditNumber
 * share EditField, which edits in place in field colours. EditField ends on a leaving key, stores
 * that key in app.lastKey and redraws the text in edit colours. Both editors push the cursor state
 * first and pop it before they return.
 */
#include "screen/keys.hh"

#include "kit/text/ascii.hh"
#include "screen/clock.hh"
#include "screen/helpers.hh"
#include "screen/text.hh"

namespace quorel {

namespace {

uint8_t AltLetterCode(uint8_t scanCode) {
  char letter = kit::scan::LetterOf(scanCode);
  // Gives 0 for a scan code with no letter, so callers can tell it from a real Alt-letter code.
  return letter ? key::Alt(letter) : 0;
}

enum class Allowed { kAnyText, kDigits };

std::string EditField(App& app, int row, int col, int maxLen, const std::string& initial, Allowed allowed) {
  PushCursorState(app);
  BlockCursor(app);
  CursorOn(app);
  const Colours fc = app.scr.colours.fieldColours;
  app.screen.SetTextAttr(fc.attr());
  // The starting text is capped at 255 characters, the same cap the text helpers use.
  std::string textValue = initial.substr(0, std::min(initial.size(), size_t(255)));
  WriteInWindow(app, row, col, text::PadRight(textValue, maxLen, ' '), fc.fg, fc.bg);
  int p = 0;
  bool firstKey = true;
  uint8_t k = 0;
  for (;;) {
    app.screen.GotoXY(col + p, row);
    k = ReadFieldKey(app);
    if (k >= 32 && k <= 126) {
      // The first printable key replaces the starting text instead of adding to it. A cursor key
      // clears firstKey first, so typing after it edits the text already shown.
      if (firstKey) {
        firstKey = false;
        textValue.clear();
        WriteInWindow(app, row, col, std::string(size_t(maxLen), ' '), fc.fg, fc.bg);
      }
      // Digits and, as the number fields always have, the colon and semicolon.
      bool ok = allowed == Allowed::kAnyText || (k >= 48 && k <= 59);
      if (!ok) continue;
      // p is the cursor's offset in the field; a key typed when p has reached maxLen only sounds
      // the tone.
      if (p >= maxLen) {
        WarningTone(app);
        continue;
      }
      ++p;
      // Typing overwrites the character under the cursor and only appends at the end: with "1234"
      // and p at 1, the key '9' gives "1934" and p becomes 2.
      if (size_t(p - 1) < textValue.size()) textValue[size_t(p - 1)] = char(k);
      else textValue.push_back(char(k));
      WriteInWindow(app, row, col + p - 1, std::string(1, char(k)), fc.fg, fc.bg);
      continue;
    }
    switch (k) {
      case key::kLeft:
      case 19:  // Ctrl-S
        firstKey = false;
        if (p == 0) WarningTone(app);
        else --p;
        break;
      case key::kRight:
      case 4:  // Ctrl-D
        firstKey = false;
        if (p < int(textValue.size())) ++p;
        else WarningTone(app);
        break;
      case 6:  // Ctrl-F: end of the text
        firstKey = false;
        p = int(textValue.size());
        break;
      case key::kBackspace:
        firstKey = false;
        if (p == 0) {
          WarningTone(app);
        } else {
          textValue.erase(size_t(p - 1), 1);
          --p;
          // The text after the deleted character is drawn one cell to the left, with a trailing
          // space that blanks the old last cell, cut to the width left in the field.
          std::string rest = textValue.substr(size_t(p)) + " ";
          WriteInWindow(app, row, col + p, text::Truncate(rest, maxLen - p), fc.fg, fc.bg);
        }
        break;
      case 25:  // Ctrl-Y: empty the field
        firstKey = false;
        textValue.clear();
        p = 0;
        WriteInWindow(app, row, col, std::string(size_t(maxLen), ' '), fc.fg, fc.bg);
        break;
      case key::kEnter:
      case key::kEsc:
      case key::kHome:
      case key::kDown:
      case key::kPgUp:
      case key::kEnd:
      case key::kUp:
      case key::kPgDn:
        // The leaving key is kept in app.lastKey so the caller can tell Enter from Esc or from a
        // move to another field.
        app.lastKey = k;
        {
          const Colours ec = app.scr.colours.editColours;
          WriteInWindow(app, row, col, text::PadRight(textValue, maxLen, ' '), ec.fg, ec.bg);
        }
        PopCursorState(app);
        return textValue;
      default:
        WarningTone(app);
    }
  }
}

}  // namespace

uint8_t ExtendedKeyCode(uint8_t s) {
  if (s >= kit::scan::kF1 && s <= kit::scan::kF10) return uint8_t(key::kF1 + (s - kit::scan::kF1));
  switch (s) {
    case kit::scan::kHome: return key::kHome;
    case kit::scan::kUp: return key::kUp;
    case kit::scan::kPgUp: return key::kPgUp;
    case kit::scan::kLeft: return key::kLeft;
    case kit::scan::kRight: return key::kRight;
    case kit::scan::kEnd: return key::kEnd;
    case kit::scan::kDown: return key::kDown;
    case kit::scan::kPgDn: return key::kPgDn;
    default: return 0;
  }
}

uint8_t ReadWholeKey(App& app) {
  uint8_t c = app.keyboard.ReadKey();
  // The second read takes the scan code, so it is not seen later as a key of its own.
  if (c == 0) app.keyboard.ReadKey();
  return c;
}

uint8_t ReadMenuKey(App& app) {
  uint8_t c = app.keyboard.ReadKey();
  // Plain keys are upper-cased so menus need compare only one case.
  if (c != 0) return kit::Upper(c);
  uint8_t s = app.keyboard.ReadKey();
  if (app.keyboard.AltHeld()) return AltLetterCode(s);
  return ExtendedKeyCode(s);
}

uint8_t ReadFieldKey(App& app) {
  uint8_t c = app.keyboard.ReadKey();
  if (c != 0) return c;
  // A 0 byte with no scan code waiting gives Esc. So does an Alt key, or an extended key with no
  // code, and in the editor these end the edit.
  if (!app.keyboard.KeyPressed()) return key::kEsc;
  uint8_t s = app.keyboard.ReadKey();
  if (app.keyboard.AltHeld()) return key::kEsc;
  uint8_t code = ExtendedKeyCode(s);
  return code ? code : key::kEsc;
}

TerminalKey ReadTerminalKey(App& app) {
  uint8_t c = app.keyboard.ReadKey();
  // For a plain key both fields hold the character. For an extended key ch is its scan code and
  // code is its key code, or, for an Alt key with no letter, the scan code itself.
  if (c != 0) return TerminalKey{c, c};
  uint8_t s = app.keyboard.ReadKey();
  if (app.keyboard.AltHeld()) {
    uint8_t alt = AltLetterCode(s);
    return TerminalKey{s, uint16_t(alt ? alt : s)};
  }
  return TerminalKey{s, ExtendedKeyCode(s)};
}

bool AskYes(App& app) {
  // Keys typed ahead are thrown away so only a fresh answer counts.
  app.keyboard.Flush();
  uint8_t c = kit::Upper(ReadWholeKey(app));  // an extended key gives 0, never Y
  app.lastKey = c;
  return c == 'Y';
}

std::string EditText(App& app, int row, int col, int maxLen, const std::string& initial) {
  return EditField(app, row, col, maxLen, initial, Allowed::kAnyText);
}

std::string EditNumber(App& app, int row, int col, int maxLen, const std::string& initial) {
  return EditField(app, row, col, maxLen, initial, Allowed::kDigits);
}

std::string PasswordEntry(App& app, int row, int col, int width) {
  PushCursorState(app);
  const kit::Rect& w = app.screen.TextWindow();
  // The field is placed in absolute screen cells: the row and column inside the window are shifted
  // by the text window's corner, so a window whose left is 10 with col 3 gives column 12.
  kit::Rect field{w.left + col - 1, w.top + row - 1, w.left + col - 1 + width - 1, w.top + row - 1};
  std::vector<uint8_t> saved;
  app.screen.SaveRect(field, saved);
  const Colours fc = app.scr.colours.fieldColours;
  app.screen.ColourScreen(field.left, field.top, width, fc.attr());
  BlockCursor(app);
  CursorOn(app);
  app.screen.GotoXY(col, row);
  app.lastKey = 0;
  std::string textValue;
  int counter = width;
  // The loop ends on Enter, on Esc, or once width keys have been typed; any other key that is not
  // printable sets the counter to zero and ends it too.
  while (app.lastKey != key::kEnter && app.lastKey != key::kEsc && counter > 0) {
    FrameClock(app);
    if (!app.keyboard.KeyPressed()) {
      // The clock keeps running while no key is waiting.
      IdleUntilNextSecond(app);
      continue;
    }
    app.lastKey = ReadMenuKey(app);
    // Typed characters are never drawn, only the cursor moves. Only the first 8 are kept, even
    // though up to width keys are counted.
    if (app.lastKey >= 32 && app.lastKey <= 127) {
      if (textValue.size() < 8) textValue.push_back(char(app.lastKey));
      --counter;
      app.screen.SetCursorAbsolute(app.screen.CursorCol() + 1, app.screen.CursorRow());
      NoteKeyTime(app);
    } else {
      counter = 0;
    }
  }
  // Putting back the saved cells removes the field colour again.
  app.screen.RestoreRect(field, saved);
  PopCursorState(app);
  return textValue;
}

}  // namespace quorel
