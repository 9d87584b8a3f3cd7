// Runs the planned programs one after another and judges their boards: the
// programs' output as it comes, a summary after each, the tally at the end.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "plan.h"
#include "station.h"

namespace daq_check {

constexpr double kDefaultDeadline = 600;  // seconds per program

// A run as it is checked at a station, recorded, or replayed from the
// recordings of a recorded run.
enum class Mode { Check, Record, Replay };

struct Context {
  Mode mode = Mode::Check;
  std::string recordings;  // Record, Replay: the folder of the recordings
  Station station;
  double deadline = kDefaultDeadline;
  std::string summary, transcript;  // for the records (UTF-8)
  std::vector<Unserved> unserved;   // boards no program checks
  std::string started;              // time of the run
  std::string trace;                // REGIO_TRACE as given; empty: the programs are not traced
  bool trace_per_program = false;   // `all`: each program's trace in a file of its own, trace + "." + name
};

// To the console and the summary record.
void say(Context& c, const std::string& text);

// Runs one program and judges the boards that are its to judge.
void run_job(Context& c, Job& job);

// A program that Ctrl-C kept from its turn: its boards not checked, for why
// (also its problem, for the records).
void not_run(const Context& c, Job& job, const std::string& why);

// The program's verdict, its rows of checks, boards not checked, notes and problems.
void summarize(Context& c, const Job& job);

// The last line: the verdict of the run and the count of programs and boards
// by outcome; `stopped_by` names what stopped the run (empty: nothing did).
void tally(Context& c, const std::string& target, const std::vector<Job>& jobs, Outcome outcome,
           const std::string& stopped_by);

const char* result_text(verdict::Result r);
std::string local_time(std::time_t t, const char* format);

}  // namespace daq_check
