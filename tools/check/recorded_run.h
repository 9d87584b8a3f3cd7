// A recorded run: with --record every program runs with the recording
// driver in front of the driver library and leaves <program>.regrec in the
// run's folder; run.toml beside them keeps what daq_check found before the
// programs ran (the target, the device table it probed), so that the run can
// be replayed on another machine to the same transcript and verdict
// (--replay FOLDER) or compared call by call with the bench (--compare
// FOLDER). See docs/recording.md.
#pragma once

#include <string>
#include <vector>

#include "platform.h"

namespace daq_check {

// What a replay needs besides the recordings.
struct RunFile {
  std::string target;  // a program's name or path, or "all"
  double deadline = 0;
  Probe probe;
  // What stopped the run ("Ctrl-C", "SIGTERM", "SIGHUP", "the console's
  // close"); empty: it ran to its end. The programs planned after the last
  // one that ran had no turn.
  std::string stopped_by;
  // The programs in the order they ran; stopped: "deadline" when daq_check
  // interrupted the program at its deadline, "interrupted" when the run was
  // stopped while it ran.
  struct Ran {
    std::string name, stopped;
  };
  std::vector<Ran> programs;
};

constexpr const char* kRunFileName = "run.toml";
constexpr const char* kStationCopyName = "station.toml";

std::string run_file_text(const RunFile& run);
// Throws std::runtime_error with one line on a folder that holds no
// recorded run, or a run.toml that cannot be read.
RunFile read_run_file(const std::string& folder);

// The recording of a program in a run's folder.
std::string recording_path(const std::string& folder, const std::string& program);
// True when the file is there and begins as a recording does.
bool recording_written(const std::string& path);
// The command that replays one recording on a developer's machine.
std::string replay_command(const std::string& recording);

// --compare FOLDER: every program of the run once more on the bench,
// recorded into a scratch folder, and its recording compared with the one
// the run kept: per program the first call the bench answered otherwise.
// 0 when every answer agreed, 1 when one did not, 2 when a program could
// not be compared. The programs of a stopped run that had no turn
// (`not_run`) are named as not compared and change nothing.
int compare_run(const std::string& folder, const RunFile& run, const std::vector<std::string>& not_run,
                double deadline);

// Per platform side (recorded_run_posix.cpp, recorded_run_windows.cpp):
// the environment a program runs in, recorded into `file`, not recorded
// (nothing where no recording driver is installed for good), or answered
// from `file`; a non-empty problem when recording or replay cannot work
// here at all.
Environment recording_environment(const std::string& file);
Environment unrecorded_environment();
Environment replay_environment(const std::string& file);
std::string recording_problem();
std::string replay_problem();

}  // namespace daq_check
