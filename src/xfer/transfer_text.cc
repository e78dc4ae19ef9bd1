/*
 * Writes the transfer's terminal text: whole lines cleared to their end, bright values placed
 * without moving the cursor, number formatting for the progress row, and the closing report.
 */
#include "xfer/transfer_text.hh"

#include <cstdio>

#include "screen/helpers.hh"
#include "terminal/screen_writer.hh"

namespace quorel::xfer_text {

void Line(App& app, std::string_view text, bool newLine) {
  app.screen.ClearEol();
  app.screen.PutText(text);
  if (newLine) NewLine(app);
}

void BrightAtCursor(App& app, std::string_view text) {
  app.screen.WriteInWindow(app.screen.WhereX(), app.screen.WhereY(), text, kit::Attr(15, 0));
}

void BrightAt(App& app, int row, int col, std::string_view text) {
  app.screen.WriteInWindow(col, row, text, kit::Attr(15, 0));
}

std::string RightJustified(int64_t value, int width) {
  char buf[32];
  // Pads on the left with spaces to the width and never cuts: 1280 at width 12 becomes eight
  // spaces and "1280".
  std::snprintf(buf, sizeof buf, "%*lld", width, static_cast<long long>(value));
  return buf;
}

std::string ThreeDigits(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", value);
  return buf;
}

void Report(App& app, bool ok, std::string_view okText, std::string_view errorText) {
  NewLine(app);
  Line(app, "**");
  Line(app, "** ", false);
  if (ok) {
    app.screen.PutText(okText);
    // Character 7, the bell, follows the success text.
    app.screen.PutChar(7);
    NewLine(app);
    return;
  }
  app.screen.PutText("ERROR: ");
  app.screen.PutText(errorText);
  NewLine(app);
  Line(app, "**");
  Line(app, "** File Transfer  FAILED  **");
  WarningTone(app);
}

}  // namespace quorel::xfer_text
