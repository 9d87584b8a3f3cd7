// daq_check: a verdict for test stations. Runs a self-test or dx510diag, or
// for `all` the one program that serves each board in the driver's device
// table, shows the programs' output as it comes, reads every check line,
// and ends with a summary per program, a tally and the verdict in its exit
// status (0 every check normal, 1 a check abnormal, 2 boards not checked,
// 130 interrupted). See docs/station.md.
//
// This file is the command line; station.cpp reads the station file,
// plan.cpp picks the program for each board, runner.cpp runs and judges,
// records.cpp writes the records.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "plan.h"
#include "platform.h"
#include "records.h"
#include "runner.h"
#include "station.h"

namespace daq_check {

namespace {

namespace fs = std::filesystem;

constexpr int kInterruptedCode = 130;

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

}  // namespace

int run_main(int argc, char** argv) {
  CLI::App app{"Runs a self-test or dx510diag, or for all each board's own program, and gives a verdict.", "daq_check"};
  app.formatter(std::make_shared<Help>());
  app.prefix_command();
  app.footer(
      "PROGRAM: a self-test or dx510diag, by name (found next to daq_check) or path; all: every board of\n"
      "the device table, each by the program that serves it. Exit status: 0 every check normal, 1 a check\n"
      "abnormal, 2 boards not checked (or records not written), 130 interrupted by Ctrl-C.");
  Records records;
  std::string station_path;
  double deadline = kDefaultDeadline;
  app.add_option("--junit", records.junit, "write a JUnit XML report to FILE")->type_name("FILE");
  app.add_option("--log", records.log_dir, "keep the run in a dated folder of DIR and append to DIR/history.csv")
      ->type_name("DIR");
  app.add_option("--station", station_path, "station file: per slot the model and a label (TOML)")->type_name("FILE");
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
  if (rest.empty()) return usage_error("name a program or all (daq_check --help)");
  if (rest[0].starts_with("-")) return usage_error("unknown option " + rest[0]);
  for (size_t i = 1; i < rest.size(); ++i) {
    if (rest[i].starts_with("-"))
      return usage_error("option " + rest[i] + " after the program name: options come before it");
  }
  const std::string target = rest[0];
  if (target == "all" && rest.size() > 1) return usage_error("all takes no arguments");
  const Program* named = nullptr;
  if (target != "all") {
    const std::string base = fs::path(target).filename().string();
    std::string stem = base.ends_with(".exe") ? base.substr(0, base.size() - 4) : base;
    named = find_program(stem);
    if (by_name(target) && (named == nullptr || !checked_family(*named)))
      return usage_error(target + " is no self-test or dx510diag; the programs: " + checked_programs() + ", or all");
    if (named != nullptr && !checked_family(*named)) named = nullptr;
  }

  // From here on Ctrl-C, SIGTERM and SIGHUP end the run with its records.
  catch_interrupt();
  Context c;
  c.deadline = deadline;
  try {
    if (!station_path.empty()) c.station = read_station(station_path);
  } catch (const std::exception& e) {
    return usage_error(e.what());
  }

  const Probe probe = probe_boards();
  const std::string folder = own_folder();
  std::vector<Job> jobs;
  std::string no_boards;  // why the boards could not be checked at all
  if (probe.no_driver) {
    no_boards = probe.error;
  } else if (target != "all") {
    jobs.push_back(
        plan_one(probe, named, named != nullptr && by_name(target) ? executable(folder, target) : target, c.station));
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
  c.started = local_time(std::time(nullptr), "%Y-%m-%d %H:%M:%S");

  Outcome outcome = Outcome::Pass;
  if (!no_boards.empty()) {
    say(c, "\n---- " + target + ": ERROR: the boards could not be checked\nproblem: " + no_boards + "\n");
    outcome = Outcome::NotChecked;
  }
  for (Job& job : jobs) {
    if (interrupted()) break;
    run_job(c, job);
    summarize(c, job);
    outcome = worse(outcome, job.outcome);
  }
  const bool was_interrupted = interrupted();
  for (Job& job : jobs) {
    if (job.ran) continue;
    not_run(c, job, "not run: the run was stopped by " + interruption());
    for (const BoardOutcome& o : job.boards)
      say(c, "\nnot checked: slot " + std::to_string(o.slot) + " (" + o.model + "): " + o.not_checked + "\n");
  }
  for (const Unserved& u : c.unserved) say(c, "\nnot checked: " + u.why + "\n");
  if (!c.unserved.empty()) outcome = Outcome::NotChecked;  // a board that no program could check

  tally(c, target, jobs, outcome, was_interrupted);
  const bool written = write_records(records, c, jobs);
  if (was_interrupted) return kInterruptedCode;
  if (!written) return 2;
  return static_cast<int>(outcome);
}

}  // namespace daq_check

#ifndef _WIN32
int main(int argc, char** argv) { return daq_check::run_main(argc, argv); }
#endif
