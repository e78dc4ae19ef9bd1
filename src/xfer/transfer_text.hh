// The plain text lines a transfer writes in the terminal area: each line is cleared to
// its end before it is written, values go in bright white at fixed columns of the
// progress row, and the closing report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/app.hh"

namespace quorel::xfer_text {

// Clears the rest of the row and writes text; with `newLine`, CR LF after it.
void Line(App& app, std::string_view text, bool newLine = true);
// Text in 15/0 at the cursor; the cursor stays where it is.
void BrightAtCursor(App& app, std::string_view text);
// Text in 15/0 at a column of a row of the current window.
void BrightAt(App& app, int row, int col, std::string_view text);
std::string RightJustified(int64_t value, int width);
std::string ThreeDigits(int value);
// The closing lines: okText for success, else "ERROR: " errorText and the failure lines.
void Report(App& app, bool ok, std::string_view okText, std::string_view errorText);

}  // namespace quorel::xfer_text
