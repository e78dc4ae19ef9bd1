// The entry form: name and number through the field editor, the four line settings
// stepped with Space, and a last Save (Y/N) line on which only N and Up do not save.
#include "kit/text/ascii.hh"
#include "phonebook/phonebook_screen.hh"
#include "screen/helpers.hh"
#include "screen/keys.hh"
#include "screen/text.hh"

namespace quorel {

namespace {

constexpr int kFormWidth = 37;
constexpr const char* kTextHelp = " [Esc] exit                          ";
constexpr const char* kStepHelp = " [Esc] exit or change with Space Bar.";

// One line setting of the form: a member pointer to its index in the entry, the largest index it
// steps to, and the function that turns the index into display text. Form field f (3..6) uses
// kSteppers[f - 3].
struct Stepper {
  int16_t PhonebookEntry::*field;
  int16_t largest;
  std::string (*text)(int);
};
const Stepper kSteppers[4] = {
    {&PhonebookEntry::baudIndex, 8, BaudText},
    {&PhonebookEntry::parityIndex, 4, ParityText},
    {&PhonebookEntry::wordLengthIndex, 3, WordLengthText},
    {&PhonebookEntry::stopBitsIndex, 1, StopBitsText},
};

void DrawForm(App& app, const PhonebookEntry& e) {
  WriteInWindow(app, 1, 1, "           PHONE BOOK ENTRY", 7, 1);
  WriteInWindow(app, 3, 1, " Name      [                        ]", 7, 1);
  WriteInWindow(app, 4, 1, " Telephone [                    ]", 7, 1);
  WriteInWindow(app, 5, 1, " Baud Rate :", 7, 1);
  WriteInWindow(app, 6, 1, " Parity    :", 7, 1);
  WriteInWindow(app, 7, 1, " Word Len. :", 7, 1);
  WriteInWindow(app, 8, 1, " Stop Bits :", 7, 1);
  WriteInWindow(app, 9, 1, " Save (Y/N):   (or RET for yes)", 7, 1);
  WriteInWindow(app, 10, 1, kTextHelp, 7, 1);
  WriteInWindow(app, 3, 13, text::Truncate(e.name.Text(), 18), 7, 1);
  WriteInWindow(app, 4, 13, text::Truncate(e.phoneNumber.Text(), 14), 7, 1);
  // Each setting is drawn through its own text function, on window rows 5 to 8.
  for (int i = 0; i < 4; ++i) WriteInWindow(app, 5 + i, 13, kSteppers[i].text(e.*kSteppers[i].field), 7, 1);
}

// Field f (1..7) shown as current or not; the helper colours one cell fewer than it is given.
void MarkField(App& app, int f, bool current) {
  // Fields 1 and 2 are not coloured here; field f sits on window row f + 2, so field 7 is the Save
  // line on row 9.
  if (f < 3) return;
  // An end column of kFormWidth + 1 yields kFormWidth coloured cells; the current field is shown
  // in the reversed pair 0 on 7 against the usual 7 on 1.
  ColourAreaInWindow(app, f + 2, 1, f + 2, kFormWidth + 1, current ? 0 : 7, current ? 7 : 1);
}

}  // namespace

bool EditEntry(App& app, PhonebookEntry& entry) {
  PushCursorState(app);
  // The copy is restored on Esc, so a cancelled form leaves the caller's entry as it was even
  // after its fields were edited in place.
  const PhonebookEntry before = entry;
  kit::WindowId w = OpenWindow(app, 24, 12, 60, 21, 7, 1, kDoubleBorder, 14, 1);
  DrawForm(app, entry);
  CursorOn(app);
  bool saved = false;
  int field = 1;
  for (;;) {
    bool text = field <= 2;
    if (text) CursorOn(app);
    else CursorOff(app);
    WriteInWindow(app, 10, 1, text ? kTextHelp : kStepHelp, 7, 1);
    MarkField(app, field, true);
    uint8_t k = 0;
    if (field == 1) {
      // Leading blanks are stripped and the name padded back to 24 with spaces; the key that ended
      // the editor is taken from app.lastKey.
      std::string name = text::StripLeading(EditText(app, 3, 13, 24, entry.name.Text()), ' ');
      entry.name.Assign(text::PadRight(name, 24, ' '));
      k = uint8_t(app.lastKey);
    } else if (field == 2) {
      entry.phoneNumber.Assign(EditText(app, 4, 13, 20, entry.phoneNumber.Text()));
      k = uint8_t(app.lastKey);
    } else {
      // Fields 3 to 7 have no editor, only a single key read.
      k = ReadFieldKey(app);
    }
    MarkField(app, field, false);
    // On the Save line N goes back to the name and Up to the stop bits; every other key, Esc and
    // Enter among them, saves.
    if (field == 7) {
      if (k == 'N' || k == 'n') field = 1;
      else if (k == key::kUp) field = 6;
      else {
        saved = true;
        break;
      }
      continue;
    }
    if (field >= 3 && k == ' ') {
      const Stepper& s = kSteppers[field - 3];
      int16_t& v = entry.*s.field;
      // Space steps the index and wraps past the largest to 0; an index already out of range, such
      // as -1 or 9 for baud, also goes to 0.
      v = v >= s.largest || v < 0 ? 0 : int16_t(v + 1);
      WriteInWindow(app, field + 2, 13, s.text(v), 7, 1);
      continue;
    }
    // Up stops at the name; Down and Enter move on, so from the stop bits (6) they reach the Save
    // line.
    if (k == key::kUp) field = field > 1 ? field - 1 : 1;
    else if (k == key::kDown || k == key::kEnter) ++field;
    else if (k == key::kEsc) {
      entry = before;
      break;
    }
  }
  CloseWindow(app, w);
  PopCursorState(app);
  return saved;
}

// Returns the first entry in list order whose name begins with the typed text in any letter case,
// so "smi" finds "Smith Co".
int SearchPhonebook(App& app) {
  PushCursorState(app);
  kit::WindowId w = OpenWindow(app, 25, 12, 58, 15, 7, 1, kDoubleBorder, 14, 1);
  WriteInWindow(app, 1, 1, "       SEARCH PHONE BOOK", 7, 1);
  WriteInWindow(app, 3, 1, " Search Name [                  ]", 7, 1);
  CursorOn(app);
  std::string wanted = EditText(app, 3, 15, 18, "");
  int found = 0;
  // Esc or an empty search returns 0 with no warning; only a non-empty search that matches nothing
  // shows the warning for two seconds.
  if (app.lastKey != key::kEsc && !wanted.empty()) {
    const std::string upper = text::Upper(wanted);
    for (int n = 1; n <= app.phonebook.count() && !found; ++n) {
      std::string name = app.phonebook.Entry(n)->name.Text();
      // A name shorter than the search text cannot match.
      if (name.size() >= upper.size() && text::Upper(name.substr(0, upper.size())) == upper) found = n;
    }
    if (!found) {
      WriteInWindow(app, 4, 1, "      WARNING: No Match Found        ", 0, 7);
      WarningTone(app);
      app.kit.Delay(2000);
    }
  }
  CloseWindow(app, w);
  PopCursorState(app);
  return found;
}

}  // namespace quorel
