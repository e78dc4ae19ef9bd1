// The diagnostics log: with QUOREL_LOG=FILE set, one line per event a user may need to see
// through (a port that would not open, modem commands and answers, dial outcomes, file
// errors, signals) is appended to FILE. Without it, nothing is written.
#pragma once

namespace kit {

// printf-style; a trailing newline is added. Cheap when the log is off.
void LogEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool LogEnabled();
// Tests point the log elsewhere (or nowhere, with null) after start.
void ReopenLog(const char* path);

}  // namespace kit
