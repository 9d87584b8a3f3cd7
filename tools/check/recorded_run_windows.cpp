// A recorded run's side on Windows: the recording Regio32.dll is installed
// once in front of the maker's library (docs/recording.md) and reads
// REGIO_RECORD at a program's first driver call: a file to record into, or
// "off". daq_check sets it for every program it starts, so a station that
// does not ask for recordings pays nothing even with the DLL in place. A
// Regio32.dll that is not the recording one ignores the variable: the
// recording is then missing, and the summary says so.
#include "recorded_run.h"

namespace daq_check {

Environment recording_environment(const std::string& file) { return {{"REGIO_RECORD", file}}; }
Environment unrecorded_environment() { return {{"REGIO_RECORD", "off"}}; }
Environment replay_environment(const std::string&) { return {}; }
std::string recording_problem() { return ""; }
std::string replay_problem() { return "a recorded run is replayed on Linux (./daq replay FOLDER)"; }

}  // namespace daq_check
