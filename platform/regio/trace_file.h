// The trace file's system side: taking the file for one program, and writing
// so that neither a signal nor a failure harms the program.
#pragma once

#include <cstddef>
#include <string>

namespace regio::trace_file {

// Opens the trace file for writing without blocking (a named pipe without a
// reader is refused at once, never waited for), takes it for this program,
// and only then empties it. Refused (-1, with the reason in `why`):
// a file that cannot be written; the file of one of `keep` (environment
// variables naming files that a trace must never overwrite); a file that
// another program is tracing into. Devices (/dev/null) are shared.
int open(const char* path, const char* const* keep, size_t keep_count, std::string& why);

// Writes part of data[written, size) and adds what went out to `written`,
// with signals held back until `written` says so: a signal handler that
// writes the rest never writes a byte twice. A reader that is gone gives
// EPIPE, never SIGPIPE. Returns 0 after progress, else the error. A reader
// that does not read is waited for (from a signal handler, a second at most).
int write_part(int fd, const char* data, size_t size, volatile size_t& written, bool from_signal);

void close(int fd);

// An error's text, usable in a signal handler.
const char* error_text(int error);

// One message line on standard error, usable in a signal handler.
void report(const char* text, size_t length);

}  // namespace regio::trace_file
