/*
 * Prints the topic held in the state's buffer, or every topic in turn, to printer 1, asking the
 * user before and during the run. PrintManual sets wholeManual so PrintTopic skips its own opening
 * questions. It then loads each topic with ReadTopic and calls PrintTopic, and a false return
 * stops the manual.
 */
#include "guide/print.hh"

#include <string>

#include "guide/render.hh"
#include "guide/screens.hh"
#include "guide/topic.hh"

namespace guide {

namespace {

constexpr const char* kMargin = "     ";

bool Write(GuideState& g, const std::string& text) { return g.printer->Write(text.data(), text.size()); }

bool EmptyLines(GuideState& g) { return Write(g, "\r\n\r\n\r\n\r\n\r\n"); }

bool PrintError(GuideState& g) {
  ShowMessageAWhile(g, "Print Error... Printing is aborted.");
  SelectTextWindow(g.s);
  return false;
}

}  // namespace

bool PrintTopic(GuideState& g) {
  if (!g.wholeManual) {
    if (!Ask(g, "Do you want to print the help file on this subject? (Y/N)")) {
      SelectTextWindow(g.s);
      return true;
    }
    g.pauseBetweenPages = Ask(g, "Do you want to pause between pages for paper change? (Y/N)");
    if (!Ask(g, "Printer ready? (Y/N)")) {
      SelectTextWindow(g.s);
      return true;
    }
  }
  // The printer is opened once and kept in the state, so later topics and later prints reuse it.
  if (!g.printer) g.printer = g.k.printers().Open(1);
  if (!g.printer) {
    ShowMessageAWhile(g, "Print Error....  Printing is aborted.");
    return false;
  }
  if (!EmptyLines(g)) return PrintError(g);
  for (int j = 1; j <= g.lineCount; ++j) {
    ShowMessage(g.s, "Line " + std::to_string(j) + "     Press a key to abort");
    // Slot j holds line j of the topic, since slot 0 is unused. lineCount includes the end-marker
    // record, so that line is printed too.
    if (!Write(g, kMargin + PrintedText(g.buffer[size_t(j)]) + "\r\n")) return PrintError(g);
    if (g.k.keyboard().KeyPressed() && Ask(g, "Do you wish to abort the printout? (Y/N)")) {
      SelectTextWindow(g.s);
      return false;
    }
    if (j % kPageLines != 0) continue;
    if (!EmptyLines(g)) return PrintError(g);
    if (g.pauseBetweenPages && !Ask(g, "Press Y to continue, N to Cancel.")) {
      // A cancel still ejects the page with a form feed. A failure there is only reported, because
      // the return is false either way.
      if (!Write(g, "\f")) ShowMessageAWhile(g, "Print Error... Printing is aborted.");
      SelectTextWindow(g.s);
      return false;
    }
    if (!EmptyLines(g)) return PrintError(g);
  }
  if (!Write(g, "\f")) return PrintError(g);
  return true;
}

void PrintManual(GuideState& g) {
  if (!Ask(g, "Do you wish to print the entire user manual? (Y/N)")) return DrawMenuScreen(g);
  g.pauseBetweenPages = Ask(g, "Do you want to pause between pages for paper change? (Y/N)");
  if (!Ask(g, "Is the printer ready?  (Y/N)")) return DrawMenuScreen(g);
  g.wholeManual = true;
  // The question is asked only when a key is waiting, so printing otherwise runs without stopping.
  auto abortAsked = [&g] { return g.k.keyboard().KeyPressed() && Ask(g, "Abort print? (Y/N)"); };
  for (int t = 1; t <= kTopics; ++t) {
    if (abortAsked()) return DrawMenuScreen(g);
    ReadTopic(g, t);
    if (abortAsked() || !PrintTopic(g)) return DrawMenuScreen(g);
    if (g.pauseBetweenPages && !Ask(g, "Press Y to continue, N to Cancel.")) return DrawMenuScreen(g);
  }
}

}  // namespace guide
