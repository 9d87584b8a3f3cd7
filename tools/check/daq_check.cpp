// daq_check: a verdict for test stations. Runs a self-test or dx510diag, or
// for `all` the one program that serves each board in the driver's device
// table, shows the programs' output as it comes, reads every check line,
// and ends with a summary per program, a tally and the verdict in its exit
// status (0 every check normal, 1 a check abnormal, 2 boards not checked,
// 130 interrupted). See docs/station.md.
//
// This file is the command line; station.cpp reads the station file,
// plan.cpp picks the program for each board, runner.cpp runs and judges,
// records.cpp writes the records, recorded_run.cpp keeps a recorded run's
// folder and compares it with the bench.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plan.h"
#include "platform.h"
#include "recorded_run.h"
#include "records.h"
#include "runner.h"
#include "station.h"

namespace daq_check {

namespace {

namespace fs = std::filesystem;

constexpr int kInterruptedCode = 130;
constexpr double kReplayDeadlineFactor = 10;
constexpr double kMaxDeadline = 1e6;  // seconds: as --deadline takes at most

// The help's usage line names the program argument, which CLI11 leaves to us.
class Help : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override {
    return "usage: daq_check [OPTIONS] PROGRAM|all\n";
  }
};

int usage_error(const std::string& text) {
  std::fprintf(stderr, "daq_check: %s\n", text.c_str());
  return 2;
}

bool by_name(const std::string& target) {
  return target.find('/') == std::string::npos && target.find('\\') == std::string::npos;
}

// The suite's self-test or dx510diag that a target names (by name or by a
// path to it); null for another program or all.
const Program* named_program(const std::string& target) {
  if (target == "all") return nullptr;
  const std::string base = fs::path(target).filename().string();
  const std::string stem = base.ends_with(".exe") ? base.substr(0, base.size() - 4) : base;
  const Program* p = find_program(stem);
  return p != nullptr && checked_family(*p) ? p : nullptr;
}

// A recorded run's folder keeps, beside the recordings, what was found
// before the programs ran, and the station file.
bool keep_for_replay(const Context& c, const std::string& target, const Probe& probe, const std::vector<Job>& jobs,
                     const std::string& station_path, const std::string& stopped_by) {
  RunFile run{.target = target, .deadline = c.deadline, .probe = probe, .stopped_by = stopped_by, .programs = {}};
  for (const Job& job : jobs) {
    if (job.ran)
      run.programs.push_back({job.name, job.run.deadline ? "deadline" : job.run.interrupted ? "interrupted" : ""});
  }
  const fs::path folder = c.recordings;
  bool kept = write_record((folder / kRunFileName).string(), run_file_text(run));
  if (!station_path.empty()) {
    std::error_code ec;
    fs::copy_file(station_path, folder / kStationCopyName, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      std::fprintf(stderr, "daq_check: cannot write %s\n", (folder / kStationCopyName).string().c_str());
      kept = false;
    }
  }
  return kept;
}

// The programs planned for the target, in the order they run; `no_boards`
// says why the boards could not be checked at all.
std::vector<Job> plan_run(Context& c, const std::string& target, const Program* named, const Probe& probe,
                          std::string& no_boards) {
  const std::string folder = own_folder();
  std::vector<Job> jobs;
  if (probe.no_driver) {
    no_boards = probe.error;
  } else if (target != "all") {
    // a replay runs the suite's program of this machine, whatever path it had
    const bool ours = named != nullptr && (by_name(target) || c.mode == Mode::Replay);
    jobs.push_back(plan_one(probe, named, ours ? executable(folder, std::string(named->name)) : target, c.station));
  } else if (probe.own_benches) {
    // the simulated bench without a bench file: every program on its own boards
    for (const Program& p : all_programs()) {
      if (checked_family(p)) jobs.push_back(job_for(probe, &p, executable(folder, std::string(p.name))));
    }
  } else if (!probe.error.empty()) {
    no_boards = probe.error;
  } else {
    plan_all(c.station, probe, folder, jobs, c.unserved);
    if (jobs.empty() && c.unserved.empty()) no_boards = "no board in the device table";
  }
  return jobs;
}

// A program as a recorded run ran it; null: it had no turn.
const RunFile::Ran* ran_in(const RunFile& run, const std::string& name) {
  const auto it = std::find_if(run.programs.begin(), run.programs.end(), [&](const auto& p) { return p.name == name; });
  return it == run.programs.end() ? nullptr : &*it;
}

// The programs planned for the target, run one after another, the tally and
// the records. A recorded run also keeps what its replay needs; a replay
// (`recorded`) stops each program where the recorded run stopped it, and a
// run stopped by Ctrl-C again before the programs that had no turn.
int check_run(Context& c, const std::string& target, const Program* named, const Probe& probe, Records& records,
              const std::string& station_path, const RunFile* recorded = nullptr) {
  std::string no_boards;
  std::vector<Job> jobs = plan_run(c, target, named, probe, no_boards);

  // each program's trace in a file of its own when `all` runs several
  c.trace = programs_trace();
  c.trace_per_program = target == "all";
  std::vector<Named> traces;
  for (Job& job : jobs) {
    job.trace = c.trace.empty() ? "" : c.trace_per_program ? c.trace + "." + job.name : c.trace;
    if (!job.trace.empty()) traces.push_back({"the trace of " + job.name, job.trace});
  }
  const char* bench = std::getenv("REGIO_BENCH");
  const std::vector<Named> inputs = {{"the station file", station_path},
                                     {"the bench file (REGIO_BENCH)", bench == nullptr ? "" : bench}};
  std::string why;
  if (!prepare_records(records, inputs, traces, why)) return usage_error(why);
  if (!records.note.empty()) say(c, "note: " + records.note + "\n");
  if (c.mode == Mode::Record) c.recordings = records.run_folder;
  const bool recorded_stop = recorded != nullptr && !recorded->stopped_by.empty();
  for (Job& job : jobs) {
    const RunFile::Ran* ran = recorded == nullptr ? nullptr : ran_in(*recorded, job.name);
    if (ran != nullptr) job.recorded_stop = ran->stopped;
  }
  c.started = local_time(std::time(nullptr), "%Y-%m-%d %H:%M:%S");

  Outcome outcome = Outcome::Pass;
  if (!no_boards.empty()) {
    say(c, "\n---- " + target + ": ERROR: the boards could not be checked\nproblem: " + no_boards + "\n");
    outcome = Outcome::NotChecked;
  }
  for (Job& job : jobs) {
    if (interrupted() || (recorded_stop && ran_in(*recorded, job.name) == nullptr)) break;
    run_job(c, job);
    summarize(c, job);
    outcome = worse(outcome, job.outcome);
  }
  const std::string stopped_by = interrupted() ? interruption() : recorded_stop ? recorded->stopped_by : "";
  for (Job& job : jobs) {
    if (job.ran) continue;
    not_run(c, job, "not run: the run was stopped by " + stopped_by);
    for (const BoardOutcome& o : job.boards)
      say(c, "\nnot checked: slot " + std::to_string(o.slot) + " (" + o.model + "): " + o.not_checked + "\n");
  }
  for (const Unserved& u : c.unserved) say(c, "\nnot checked: " + u.why + "\n");
  if (!c.unserved.empty()) outcome = Outcome::NotChecked;  // a board that no program could check

  tally(c, target, jobs, outcome, stopped_by);
  bool written = write_records(records, c, jobs);
  if (c.mode == Mode::Record) written = keep_for_replay(c, target, probe, jobs, station_path, stopped_by) && written;
  if (!stopped_by.empty()) return kInterruptedCode;
  if (!written) return 2;
  return static_cast<int>(outcome);
}

// --replay FOLDER, --compare FOLDER: the run as it was recorded, with its
// deadline unless another is given.
int replay_run(const std::string& folder, bool compare, std::optional<double> deadline, Records& records) {
  RunFile run;
  Context c;
  try {
    run = read_run_file(folder);
    const fs::path station = fs::path(folder) / kStationCopyName;
    std::error_code ec;
    if (fs::exists(station, ec)) c.station = read_station(station.string());
  } catch (const std::exception& e) {
    return usage_error(e.what());
  }
  // The recording raises the deadline's interrupt where the station took it,
  // so a replay slower than the station is not cut short by its own: ten
  // times the recorded deadline (a recording is finite: a replay ends).
  c.deadline = deadline.value_or(std::min(run.deadline * kReplayDeadlineFactor, kMaxDeadline));
  if (compare) {
    for (const std::string& problem : {replay_problem(), recording_problem()}) {
      if (!problem.empty()) return usage_error("--compare: " + problem);
    }
    // a stopped run's programs that had no turn: named, not compared
    std::vector<std::string> not_run;
    if (!run.stopped_by.empty()) {
      std::string no_boards;
      for (const Job& job : plan_run(c, run.target, named_program(run.target), run.probe, no_boards)) {
        if (ran_in(run, job.name) == nullptr) not_run.push_back(job.name);
      }
    }
    catch_interrupt();
    return compare_run(folder, run, not_run, c.deadline);
  }
  if (!replay_problem().empty()) return usage_error("--replay: " + replay_problem());
  c.mode = Mode::Replay;
  c.recordings = folder;
  catch_interrupt();
  return check_run(c, run.target, named_program(run.target), run.probe, records, "", &run);
}

}  // namespace

int run_main(int argc, char** argv) {
  CLI::App app{"Runs a self-test or dx510diag, or for all each board's own program, and gives a verdict.", "daq_check"};
  app.formatter(std::make_shared<Help>());
  app.prefix_command();
  app.footer(
      "PROGRAM: a self-test or dx510diag, by name (found next to daq_check) or path; all: every board of\n"
      "the device table, each by the program that serves it. Exit status: 0 every check normal, 1 a check\n"
      "abnormal, 2 boards not checked (or records not written), 130 interrupted by Ctrl-C.\n"
      "A recorded run: daq_check --record --log DIR PROGRAM|all; then daq_check --replay FOLDER, or\n"
      "daq_check --compare FOLDER, on the run's folder in DIR.");
  Records records;
  std::string station_path, replay_folder, compare_folder;
  bool record = false;
  double deadline = kDefaultDeadline;
  app.add_option("--junit", records.junit, "write a JUnit XML report to FILE")->type_name("FILE");
  app.add_option("--log", records.log_dir, "keep the run in a dated folder of DIR and append to DIR/history.csv")
      ->type_name("DIR");
  app.add_option("--station", station_path, "station file: per slot the model and a label (TOML)")->type_name("FILE");
  app.add_flag("--record", record,
               "run each program with the recording driver in front of the driver library and keep its recording "
               "in the run's folder (needs --log)");
  app.add_option("--replay", replay_folder,
                 "run the programs of a recorded run again, every driver call answered from its recording")
      ->type_name("FOLDER");
  app.add_option("--compare", compare_folder,
                 "run the programs of a recorded run on the bench and name the first call the bench answered "
                 "otherwise")
      ->type_name("FOLDER");
  auto* deadline_option =
      app.add_option("--deadline", deadline, "wall time a program may take, in seconds (default 600)")
          ->type_name("SECONDS")
          ->check(CLI::Validator(
              [](std::string& v) {
                char* end = nullptr;
                const double seconds = std::strtod(v.c_str(), &end);
                // at most some eleven days: a span the clock can add
                return *end == '\0' && seconds > 0 && seconds <= 1e6 ? std::string()
                                                                     : std::string("a number of seconds above 0");
              },
              ""));
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return usage_error(e.what());
  }
  std::vector<std::string> rest = app.remaining();
  if (!replay_folder.empty() || !compare_folder.empty()) {
    if (!replay_folder.empty() && !compare_folder.empty()) return usage_error("--replay or --compare, not both");
    if (record || !station_path.empty())
      return usage_error("a recorded run is replayed with its own station file, unrecorded");
    if (!rest.empty()) return usage_error("a recorded run is replayed as it ran: no program name after the folder");
    if (!compare_folder.empty() && (!records.junit.empty() || !records.log_dir.empty()))
      return usage_error("--compare keeps no records: --junit and --log go with --replay");
    return replay_run(replay_folder.empty() ? compare_folder : replay_folder, !compare_folder.empty(),
                      deadline_option->count() > 0 ? std::optional<double>(deadline) : std::nullopt, records);
  }
  if (rest.empty()) return usage_error("name a program or all (daq_check --help)");
  if (rest[0].starts_with("-")) return usage_error("unknown option " + rest[0]);
  for (size_t i = 1; i < rest.size(); ++i) {
    if (rest[i].starts_with("-"))
      return usage_error("option " + rest[i] + " after the program name: options come before it");
  }
  const std::string target = rest[0];
  if (target == "all" && rest.size() > 1) return usage_error("all takes no arguments");
  const Program* named = named_program(target);
  if (target != "all" && by_name(target) && named == nullptr)
    return usage_error(target + " is no self-test or dx510diag; the programs: " + checked_programs() + ", or all");
  if (record && records.log_dir.empty())
    return usage_error("--record keeps the recordings in the run's folder: give --log DIR as well");
  if (record && !recording_problem().empty()) return usage_error("--record: " + recording_problem());

  // From here on Ctrl-C, SIGTERM and SIGHUP end the run with its records.
  catch_interrupt();
  Context c;
  c.deadline = deadline;
  if (record) c.mode = Mode::Record;
  try {
    if (!station_path.empty()) c.station = read_station(station_path);
  } catch (const std::exception& e) {
    return usage_error(e.what());
  }

  return check_run(c, target, named, probe_boards(), records, station_path);
}

}  // namespace daq_check

#ifndef _WIN32
int main(int argc, char** argv) { return daq_check::run_main(argc, argv); }
#endif
