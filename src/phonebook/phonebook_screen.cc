/*
 * Runs the phonebook list. ListView keeps the page and the highlighted row. It redraws a page from
 * screen image 2 plus one line per entry, and moves the highlight for the arrow and page keys. The
 * function keys act on the highlighted entry through Call, Add, Change and Delete, which edit
 * app.phonebook.entries directly and set dirty. After an add or a change, Follow re-sorts the book
 * and highlights the edited name. The screen is refused unless serialEnabled is set. Leaving with
 * Esc or X saves a changed book before the earlier screen is restored.
 */
#include "phonebook/phonebook_screen.hh"

#include "comm/dial.hh"
#include "phonebook/dial_string.hh"
#include "phonebook/phonebook_store.hh"
#include "screen/clock.hh"
#include "screen/helpers.hh"
#include "screen/keys.hh"
#include "screen/text.hh"

namespace quorel {

namespace {

constexpr int kPageRows = 13;
constexpr int kFirstListRow = 11;

// Paging of the list: the highlighted entry is (page - 1) * 13 + row.
struct ListView {
  App& app;
  int page = 1;
  int row = 1;

  int Count() const { return app.phonebook.count(); }
  // An empty book still has one page, so page 1 always exists; 26 entries give 2 pages, 27 give 3.
  int PageCount() const { return Count() == 0 ? 1 : (Count() + kPageRows - 1) / kPageRows; }
  int RowsOnPage() const {
    if (Count() == 0) return 0;
    if (page < PageCount()) return kPageRows;
    // Only the last page can be short; 26 % 13 is 0, so a full last page still has 13 rows.
    int r = Count() % kPageRows;
    return r == 0 ? kPageRows : r;
  }
  int Current() const { return (page - 1) * kPageRows + row; }

  void ListLine(int line, int n) {
    const PhonebookEntry& e = *app.phonebook.Entry(n);
    int r = kFirstListRow - 1 + line;
    WriteAt(app, r, 3, text::ZeroPad(int16_t(n), 3), 7, 0);
    WriteAt(app, r, 8, e.name.Text(), 7, 0);
    WriteAt(app, r, 35, e.phoneNumber.Text(), 7, 0);
    WriteAt(app, r, 59, BaudText(e.baudIndex), 7, 0);
    WriteAt(app, r, 67, ParityText(e.parityIndex), 7, 0);
    WriteAt(app, r, 73, WordLengthText(e.wordLengthIndex), 7, 0);
    WriteAt(app, r, 77, StopBitsText(e.stopBitsIndex), 7, 0);
  }
  void ShowPage() {
    // With an empty book RowsOnPage is 0, min gives 0 and max brings row back to 1, so Current is
    // 1 while Count is 0.
    row = std::max(1, std::min(row, RowsOnPage()));
    ShowScreenImage(app, 2);
    int last = std::min(page * kPageRows, Count());
    for (int n = (page - 1) * kPageRows + 1, line = 1; n <= last; ++n, ++line) ListLine(line, n);
  }
  void Highlight() {
    // The whole list area is reset first and then the one current row reversed, so the old
    // highlight needs no tracking.
    ColourArea(app, kFirstListRow, 3, kFirstListRow + kPageRows - 1, 79, 7, 0);
    ColourArea(app, kFirstListRow - 1 + row, 3, kFirstListRow - 1 + row, 79, 0, 7);
  }
  void GoTo(int n) {
    // Entry 13 lands on page 1, row 13; entry 14 on page 2, row 1.
    page = (n - 1) / kPageRows + 1;
    row = (n - 1) % kPageRows + 1;
    ShowPage();
    Highlight();
  }
  // After an add or a change: the first entry whose name is exactly this one, else the last.
  void Follow(const PString<24> name) {  // a copy: the sort moves the entry it came from
    SortPhonebook(app.phonebook);
    // The last entry is the fallback when no name matches exactly.
    int n = Count();
    for (int i = 1; i <= Count(); ++i)
      if (app.phonebook.Entry(i)->name.Text() == name.Text()) {
        n = i;
        break;
      }
    GoTo(n);
  }

  void Up() {
    // At row 1 of page 1 nothing moves; from the top of a later page the highlight goes to the
    // bottom row of the page before, which is always full.
    if (row > 1) --row;
    else if (page > 1) {
      --page;
      row = kPageRows;
      ShowPage();
    }
    Highlight();
  }
  void Down() {
    // At the last row of the last page nothing moves.
    if (row < RowsOnPage()) ++row;
    else if (page < PageCount()) {
      ++page;
      row = 1;
      ShowPage();
    }
    Highlight();
  }
  void Turn(int by) {
    // The target page is clamped to 1..PageCount; a turn that lands on the same page does nothing,
    // not even a redraw, and any real turn puts the highlight on row 1.
    int to = std::max(1, std::min(page + by, PageCount()));
    if (to == page) return;
    page = to;
    row = 1;
    ShowPage();
    Highlight();
  }
};

// True only when an entry lies under the highlight; an empty book has Current 1 and Count 0.
bool Dialable(const ListView& v) { return v.Count() > 0 && v.Current() <= v.Count(); }

void Call(App& app, ListView& v, const PhonebookServices& services, bool voice) {
  if (!Dialable(v)) return;
  int n = v.Current();
  // An entry with no number is refused with a warning before any dial string is built.
  if (app.phonebook.Entry(n)->phoneNumber.length == 0) {
    AlertBox(app, 16, "  WARNING!  Cannot Dial  --> No Telephone Number Entry ");
    return;
  }
  std::string dial = PrepareDialString(app, n);
  // Terminal mode follows only a call that connected, and only when runTerminal was supplied.
  bool connected = voice ? PlaceVoiceCall(app, n, dial) : PlaceDataCall(app, n, dial);
  if (connected && services.runTerminal) services.runTerminal(app);
}

void Add(App& app, ListView& v) {
  if (v.Count() >= kPhonebookMax) {
    AlertBox(app, 16, "  WARNING!  Phone Book Full  --> 500 Entries Is The Limit ");
    return;
  }
  PhonebookEntry e;  // empty name and number, 2400 baud, no parity, 8 data bits, 1 stop bit
  if (!EditEntry(app, e)) return;
  // The new entry is appended, then Follow sorts it into place by name and highlights it.
  app.phonebook.entries.push_back(e);
  app.phonebook.dirty = true;
  v.Follow(e.name);
}

void Change(App& app, ListView& v) {
  if (!Dialable(v)) return;
  PhonebookEntry& e = *app.phonebook.Entry(v.Current());
  // EditEntry edits the entry in place and has restored it after Esc, so only a save marks the
  // book changed.
  if (!EditEntry(app, e)) return;
  app.phonebook.dirty = true;
  v.Follow(e.name);
}

void Delete(App& app, ListView& v) {
  if (v.Count() == 0) return;
  PushCursorState(app);
  CursorOn(app);
  // The one-line Y/N box opens on the screen row of the highlighted entry.
  int screenRow = kFirstListRow - 1 + v.row;
  kit::WindowId w = OpenWindow(app, 32, screenRow, 60, screenRow, 14, 0, kDoubleBorder, 4, 0);
  WriteInWindow(app, 1, 1, "<-- OK to Delete (Y/N) ", 14, 0);
  app.screen.GotoXY(24, 1);
  WarningTone(app);
  bool yes = AskYes(app);
  CloseWindow(app, w);
  if (yes && v.Current() <= v.Count()) {
    int pagesBefore = v.PageCount();
    auto& entries = app.phonebook.entries;
    entries.erase(entries.begin() + (v.Current() - 1));
    // Deleting the only entry of the last page moves the view back: with 14 entries and entry 14
    // highlighted on page 2, it ends on page 1, row 13; otherwise the row stays and ShowPage
    // clamps it.
    if (v.page == pagesBefore && v.PageCount() < pagesBefore) v.row = kPageRows;
    v.page = std::min(v.page, v.PageCount());
    v.ShowPage();
    v.Highlight();
    app.phonebook.dirty = true;
  }
  PopCursorState(app);
}

}  // namespace

void PhonebookScreen(App& app, const PhonebookServices& services) {
  if (!app.setup.serialEnabled) {
    AccessDenied(app);
    return;
  }
  PushScreen(app);
  ListView v{app};
  v.ShowPage();
  CursorOff(app);
  v.Highlight();
  for (;;) {
    // KeyAfterIdle keeps the frame clock and screen saver going and idles up to a second; a key is
    // read only when one is waiting.
    if (!KeyAfterIdle(app)) continue;
    uint8_t k = ReadMenuKey(app);
    // Every key read restarts the screen saver's countdown.
    NoteKeyTime(app);
    if (k == key::kEsc || k == 'X') break;
    switch (k) {
      case key::kUp: v.Up(); break;
      case key::kDown: v.Down(); break;
      case key::kPgUp: v.Turn(-1); break;
      case key::kPgDn: v.Turn(+1); break;
      case key::kF1:
        if (app.showHelp) app.showHelp(app, 4);
        break;
      case key::kF2: Call(app, v, services, false); break;
      case key::kF3: Call(app, v, services, true); break;
      case key::kF4: Add(app, v); break;
      case key::kF5: Delete(app, v); break;
      case key::kF6: Change(app, v); break;
      case key::kF7:
        // 0 means the search was left or found nothing, so the view stays.
        if (int n = SearchPhonebook(app)) v.GoTo(n);
        break;
      default: break;
    }
  }
  if (app.phonebook.dirty) SavePhonebook(app);
  PopScreen(app);
}

}  // namespace quorel
