// The file viewer: a file's bytes in a 74 by 13 text window, pausing at every page.
#pragma once

#include <cstdint>

#include "app/app.hh"

namespace quorel {

// Where the page writer stands in the text window.
struct PageWriter {
  int column = 1;     // the next column of the line
  int lines = 1;      // the line of the page
  int previous = -1;  // the byte before, -1 at the start
};

// Writes one byte of the file. False when the user ended the display with Esc or Q at a pause.
bool PutViewedByte(App& app, PageWriter& w, uint8_t c);
void ViewFile(App& app);

}  // namespace quorel
