// Work done before a signal ends the program: the driver bench completes its
// trace, the console keys put the terminal back. The two may sit in binaries
// of their own (the driver library and the program), each with its own copy
// of this piece: each binary's handler does its work, puts back the action it
// found (the other binary's handler, the program's own, or the default one)
// and raises the signal again, so every piece of work runs once and the
// signal then takes the course it had. A signal that the program started
// with ignored stays ignored.
#pragma once

namespace ending_signals {

// Runs in a signal handler: async-signal-safe work only.
using Work = void (*)();

// Adds work to do when SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGPIPE comes
// (SIGINT and SIGTERM on Windows). The handlers go in at the first call;
// at most four pieces of work per binary.
void add(Work work);

}  // namespace ending_signals
