// One guide run: the title screen, the topic menu and, at its end, the printer and
// the guide file closed.
#include "guide/guide.hh"
#include "guide/guide_state.hh"
#include "guide/menu.hh"
#include "guide/print.hh"
#include "guide/render.hh"
#include "guide/screens.hh"
#include "guide/topic.hh"

namespace guide {

namespace {

void TitleScreen(GuideState& g) {
  DrawFrame(g.s);
  DrawTitleBar(g.s);
  ClearBody(g.s, 2, kit::Attr(15, 1));
  g.s.WriteScreen(34, 14, "Release 1.4", kit::Attr(15, 1), kit::WriteMode::kBoth);
  ShowMessage(g.s, "Press any key to continue..");
  // An extended key is read whole, so its scan code is not taken for a menu key.
  if (g.k.keyboard().ReadKey() == 0) g.k.keyboard().ReadKey();
  ClearBody(g.s, 5, kit::Attr(0, 0));
}

}  // namespace

// Moves within the two menu columns: 1..9 on the left, 10..kTopics on the right. Up and Down wrap,
// so 1 Up gives kTopics. Left and Right jump to the same row of the other column, so 3 gives 12
// and 12 gives 3, while 9, which has no partner, stays.
int MenuMove(int selection, uint8_t key) {
  switch (key) {
    case key::kUp: return selection == 1 ? kTopics : selection - 1;
    case key::kDown: return selection == kTopics ? 1 : selection + 1;
    case key::kLeft:
    case key::kRight:
      if (selection >= 1 && selection <= 8) return selection + 9;
      if (selection >= 10 && selection <= kTopics) return selection - 9;
      return selection;
    default: return selection;
  }
}

// Loops until menuSelection becomes 0, which only Esc confirmed with Y sets. Each key first draws
// the current title plain, then acts, then highlights the selection again; with 0 the final
// highlight draws nothing.
void TopicMenu(GuideState& g) {
  g.menuSelection = 1;
  DrawMenuTitle(g.s, 1, true);
  while (g.menuSelection != 0) {
    uint8_t c = ReadGuideKey(g.k.keyboard(), {key::kUp, key::kDown, key::kLeft, key::kRight, key::kF1, key::kF5,
                                              key::kEnter, key::kEsc});
    DrawMenuTitle(g.s, g.menuSelection, false);
    switch (c) {
      case key::kUp:
      case key::kDown:
      case key::kLeft:
      case key::kRight: g.menuSelection = MenuMove(g.menuSelection, c); break;
      case key::kEnter:
      case key::kF1:
        // F1 views topic 0, the help page. Afterwards the body and the whole menu are drawn again,
        // because the viewer used the screen.
        ViewTopic(g, c == key::kEnter ? g.menuSelection : 0);
        ClearBody(g.s, 5, kit::Attr(0, 0));
        DrawMenuScreen(g);
        break;
      case key::kF5:
        if (g.PrintRefused()) {
          ShowMessageAWhile(g, "...Print option available only from non-resident Kestrinal...");
        } else {
          PrintManual(g);
          g.wholeManual = false;
        }
        DrawMenuKeyBar(g.s);
        break;
      case key::kEsc:
        if (!Ask(g, "Are you sure you want to exit?  (Y/N)")) {
          DrawMenuKeyBar(g.s);
          break;
        }
        g.menuSelection = 0;
        if (g.PrintRefused()) ShowMessageAWhile(g, "... KREMOVE will remove Kestrinal from residency...");
        break;
    }
    DrawMenuTitle(g.s, g.menuSelection, true);
  }
}

void GuideRun(kit::Kit& k, const GuideOptions& options) {
  GuideState g(k, options);
  g.s.SetTextWindow(kit::Rect{});
  g.s.SetTextAttr(kit::Attr(7, 0));
  g.s.ClearWindow(g.s.TextAttr());
  TitleScreen(g);
  DrawMenuScreen(g);
  // The menu is drawn before the file is opened, so a missing file is reported over it and the run
  // ends without the menu loop.
  if (g.file.OpenPath(options.path, kit::dos::File::Mode::kRead) != kit::dos::kOk) {
    ShowMessageAWhile(g, "Kestrinl.hlp file is not on disk. Kestrinal aborting... ");
    return;
  }
  Record r{};
  size_t got = 0;
  // The first record holds the topic index. A short or failed read leaves g.index as GuideState
  // built it.
  if (g.file.Read(r.data(), r.size(), &got) == kit::dos::kOk && got == r.size()) g.index = DecodeIndex(r);
  TopicMenu(g);
  g.s.SetTextAttr(kText);
  // The printer, if printing opened one, is closed and dropped before the guide file. Each failure
  // is shown for a while rather than ending the run.
  if (g.printer && !g.printer->Close()) ShowMessageAWhile(g, "Unable to close Printer file.... ");
  g.printer.reset();
  if (g.file.Close() != kit::dos::kOk) ShowMessageAWhile(g, "Unable to close the Kestrinl.hlp file...");
}

// Saves everything the guide changes on the shared screen, runs the guide, and puts it all back,
// so the program it pops up over sees its own screen, window, colour and cursor again.
void PopUpGuide(kit::Kit& k, const GuideOptions& options) {
  kit::TextScreen& s = k.screen();
  const bool visible = s.CursorVisible();
  const int col = s.CursorCol(), row = s.CursorRow();
  const kit::CursorShape shape = s.GetCursorShape();
  const kit::Rect window = s.TextWindow();
  const uint8_t attr = s.TextAttr();
  s.SetCursorVisible(false);
  s.SetCursorAbsolute(1, 1);
  std::vector<uint8_t> saved = s.SaveAll();
  GuideRun(k, options);
  // The screen contents come back first and the cursor's visibility last, so the cursor appears
  // only at its restored place.
  s.RestoreAll(saved);
  s.SetTextWindow(window);
  s.SetTextAttr(attr);
  s.SetCursorShape(shape);
  s.SetCursorAbsolute(col, row);
  s.SetCursorVisible(visible);
}

}  // namespace guide
