/*
 * Loads a topic's records from the guide file into the buffer's slots, from slot 1 on, and scrolls
 * them in the text window. ViewTopic drives ViewOnce, which reads and draws one topic and then
 * handles keys. topLine and lineCount in GuideState tie the scrolling steps together.
 */
#include "guide/topic.hh"

#include <vector>

#include "guide/print.hh"
#include "guide/render.hh"
#include "guide/screens.hh"

namespace guide {

namespace {

bool ReadRecord(kit::dos::File& f, Record& r) {
  size_t got = 0;
  return f.Read(r.data(), r.size(), &got) == kit::dos::kOk && got == r.size();
}

// A trailing piece shorter than a record is no record.
bool AtEnd(const kit::dos::File& f) { return f.Position() + kRecordSize > f.Size(); }

void RenderSlot(GuideState& g, int slot) {
  RenderLine(g.s, g.buffer[size_t(slot)]);
  // Cleared to the row's end so a shorter line leaves nothing of the one it replaces.
  g.s.ClearEol();
}

// One look at topic n; returns the key that ended it (Esc or F1).
uint8_t ViewOnce(GuideState& g, int n) {
  SelectTextWindow(g.s);
  for (std::string& slot : g.buffer) slot.clear();
  g.s.ClearWindow(g.s.TextAttr());
  ReadTopic(g, n);
  DrawViewerKeyBar(g.s);
  ClearBody(g.s, 2, kit::Attr(0, 0));
  SelectTextWindow(g.s);
  g.s.SetTextAttr(kText);
  g.topLine = 1;
  ShowPage(g, 0);
  for (;;) {
    uint8_t c = ReadGuideKey(g.k.keyboard(), {key::kUp, key::kDown, key::kPgUp, key::kPgDn, key::kHome, key::kEnd,
                                              key::kF1, key::kF5, key::kEsc});
    switch (c) {
      case key::kUp:
        if (g.topLine > 1) {
          g.s.GotoXY(1, 1);
          // Inserting a line at row 1 pushes the page down a row, so only the new top row needs
          // drawing.
          g.s.InsertLine();
          --g.topLine;
          RenderSlot(g, g.topLine);
        }
        break;
      case key::kDown:
        if (g.topLine < g.lineCount - kPageRows) {
          g.s.GotoXY(1, 1);
          // Deleting row 1 moves the page up. The cursor then goes to the freed bottom row, where
          // the slot now last on the page is drawn.
          g.s.DeleteLine();
          g.s.GotoXY(1, kPageRows);
          ++g.topLine;
          RenderSlot(g, g.topLine + kPageRows - 1);
        }
        break;
      case key::kPgDn: ShowPage(g, g.topLine + kPageRows); break;
      case key::kPgUp: ShowPage(g, g.topLine - kPageRows); break;
      case key::kHome:
        g.topLine = 0;
        ShowPage(g, 0);
        break;
      case key::kEnd:
        g.topLine = g.lineCount - kPageRows;
        ShowPage(g, g.topLine);
        break;
      case key::kF5:
        if (g.PrintRefused())
          ShowMessageAWhile(g, "..Print option available only from non-resident Kestrinal...");
        else
          PrintTopic(g);
        DrawViewerKeyBar(g.s);
        SelectTextWindow(g.s);
        break;
      default: return c;  // F1 or Esc
    }
  }
}

}  // namespace

void ReadTopic(GuideState& g, int n) {
  ShowMessage(g.s, "Reading disk.  Please wait!");
  SelectTextWindow(g.s);
  for (std::string& slot : g.buffer) slot.clear();
  int64_t first = g.index[size_t(n)];
  // A negative index entry is handled like a failed seek: no topic is read.
  if (first < 0 || g.file.Seek(first * kRecordSize) != kit::dos::kOk) {
    ShowMessageAWhile(g, "Kestrinl.hlp file is not on disk.  File viewing is aborted");
    return;
  }
  int count = 0;
  // A topic longer than the buffer is cut at its last slot.
  while (count < kSlots - 1) {
    Record r;
    if (!ReadRecord(g.file, r)) {
      ShowMessageAWhile(g, "Kestrinl.hlp file is not on disk.  File viewing is aborted");
      return;
    }
    // Pre-incremented, so slot 0 stays empty and lineCount ends as the last slot filled.
    g.buffer[size_t(++count)] = LineText(r);
    if (IsEndMarker(g.buffer[size_t(count)]) || AtEnd(g.file)) break;
  }
  g.lineCount = count;
}

void ShowPage(GuideState& g, int top) {
  g.s.GotoXY(1, 1);
  if (g.lineCount >= kPageRows) {
    g.topLine = top < 1 ? 1 : top;
    // Clamped to 1..lineCount-20, so the last page ends on slot lineCount-1: with 45 lines, a PgDn
    // from 20 asks for 40 and shows slots 25..44.
    if (g.topLine > g.lineCount - kPageRows) g.topLine = g.lineCount - kPageRows;
    for (int slot = g.topLine; slot < g.topLine + kPageRows; ++slot) {
      RenderSlot(g, slot);
      // The cursor steps down only while above row 20, so drawing the last row never scrolls the
      // window.
      if (g.s.WhereY() < kPageRows) g.s.GotoXY(1, g.s.WhereY() + 1);
    }
    return;
  }
  g.topLine = 1;
  for (int slot = 1; slot < g.lineCount; ++slot) {
    RenderSlot(g, slot);
    g.s.GotoXY(1, g.s.WhereY() + 1);
  }
}

void ViewTopic(GuideState& g, int n) {
  // F1 views the help page, then the topic again from its top: the topics still to see.
  std::vector<int> pending{n};
  while (!pending.empty()) {
    // Taken from the back: after F1 on topic 3 the stack holds 3 then 0, so the help page comes
    // next and topic 3 after it.
    int t = pending.back();
    pending.pop_back();
    if (ViewOnce(g, t) == key::kF1) {
      pending.push_back(t);
      pending.push_back(0);
    }
  }
}

}  // namespace guide
