// Which program checks which board: the suite's programs, the models each
// tells apart, and a run per program with the boards it judges.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform.h"
#include "programs.h"
#include "station.h"
#include "verdict.h"

namespace daq_check {

// The verdict on a board or a program; ordered from best to worst.
enum class Outcome { Pass, Fail, NotChecked };

inline Outcome worse(Outcome a, Outcome b) { return a < b ? b : a; }

std::string hex(long long v);

struct BoardOutcome {
  int slot = -1;  // -1: not known (a program's own bench)
  long long io_base = -1;
  std::string switch_set{}, model{}, label{}, note{};
  std::vector<verdict::Check> checks{};
  std::string transcript{};
  Outcome outcome = Outcome::Pass;
  std::string not_checked;  // why, when not checked
};

struct Job {
  const Program* program = nullptr;
  std::string name, path;
  std::vector<Slot> seen;          // the boards the program finds, in its order
  std::vector<std::string> model;  // per board: the model it is checked as; empty: another program's
  std::vector<std::string> notes;  // per board
  bool by_slot = false;            // boards known by slot
  // after the run
  Run run;
  verdict::Report report;
  std::vector<BoardOutcome> boards;
  std::vector<std::string> problems;
  std::string timestamp;
  std::string trace;  // where its trace went (REGIO_TRACE); empty: none
  bool ran = false;   // false: Ctrl-C came before its turn
  Outcome outcome = Outcome::Pass;
  // recorded runs
  std::string recording;           // its recording (--record, --replay)
  bool recording_missing = false;  // --record: not written
  std::string recorded_stop;       // --replay: how the recorded run stopped it ("deadline", "interrupted", "")
};

// A program's run, with the boards of its code that it will find, in its order.
Job job_for(const Probe& probe, const Program* p, const std::string& path);

// One named program (a known one, or null for a program given by path) on
// the boards of its code; the station file's models are noted where the
// program does not check them.
Job plan_one(const Probe& probe, const Program* named, const std::string& path, const Station& station);

// `all`: each board by the program that serves its code and model; boards no
// program serves go to `unserved`.
// A board of the device table that no program checks.
struct Unserved {
  int slot;
  std::string why;  // "slot N: device code 0xC: no program checks this board"
};

void plan_all(const Station& station, const Probe& probe, const std::string& folder, std::vector<Job>& jobs,
              std::vector<Unserved>& unserved);

}  // namespace daq_check
