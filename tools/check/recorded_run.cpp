// A recorded run's folder: run.toml and the recordings beside it.
#include "recorded_run.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

#include "plan.h"

namespace daq_check {

namespace {

namespace fs = std::filesystem;

// Its size counts the closing NUL, so recording_written compares only the eight letters.
constexpr char kMagic[] = "REGIOREC";  // the first bytes of every recording

// A TOML basic string.
std::string quoted(const std::string& text) {
  std::string q = "\"";
  for (const unsigned char ch : text) {
    if (ch == '"' || ch == '\\') {
      q += '\\';
      q += static_cast<char>(ch);
    } else if (ch < 0x20 || ch == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", ch);
      q += escape;
    } else {
      q += static_cast<char>(ch);
    }
  }
  return q + "\"";
}

}  // namespace

std::string run_file_text(const RunFile& run) {
  std::ostringstream out;
  out << "# A run of daq_check --record: what its replay needs besides the recordings.\n";
  out << "target = " << quoted(run.target) << "\n";
  char deadline[32];
  // %.17g prints enough digits that reading the text back gives the same double.
  std::snprintf(deadline, sizeof deadline, "%.17g", run.deadline);
  // A whole number such as 30 prints as "30", a TOML integer; the appended ".0" makes it the float
  // 30.0.
  out << "deadline = " << deadline << (std::string(deadline).find_first_of(".e") == std::string::npos ? ".0" : "")
      << "\n";
  out << "own_benches = " << (run.probe.own_benches ? "true" : "false") << "\n";
  out << "probe_error = " << quoted(run.probe.error) << "\n";
  // Optional keys are written only when set; read_run_file reads their absence as false or empty.
  if (run.probe.no_driver) out << "no_driver = true\n";
  if (!run.stopped_by.empty()) out << "stopped_by = " << quoted(run.stopped_by) << "\n";
  for (const Slot& s : run.probe.slots)
    out << "\n[[slot]]\nslot = " << s.slot << "\ncode = " << s.code << "\nio_base = " << s.io_base << "\n";
  for (const RunFile::Ran& p : run.programs) {
    out << "\n[[program]]\nname = " << quoted(p.name) << "\n";
    if (!p.stopped.empty()) out << "stopped = " << quoted(p.stopped) << "\n";
  }
  return out.str();
}

RunFile read_run_file(const std::string& folder) {
  const std::string path = (fs::path(folder) / kRunFileName).string();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw std::runtime_error(folder + ": no such folder");
  if (!fs::exists(path, ec))
    throw std::runtime_error(folder + ": no recorded run here (" + kRunFileName + " is missing: daq_check --record)");
  toml::table file;
  try {
    file = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    // A parse error becomes one line naming the file and the line where parsing failed.
    throw std::runtime_error(path + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
  }
  const auto bad = [&](const std::string& what) { return std::runtime_error(path + ": " + what); };
  RunFile run;
  const std::optional<std::string> target = file["target"].value<std::string>();
  const std::optional<double> deadline = file["deadline"].value<double>();
  const std::optional<bool> own = file["own_benches"].value<bool>();
  // A missing, wrongly typed or empty target, or a missing deadline or own_benches, refuses the
  // file; the other keys fall back to defaults.
  if (!target || target->empty() || !deadline || !own) throw bad("target, deadline and own_benches are needed");
  run.target = *target;
  run.deadline = *deadline;
  run.probe.own_benches = *own;
  run.probe.error = file["probe_error"].value_or(std::string());
  run.probe.no_driver = file["no_driver"].value_or(false);
  run.stopped_by = file["stopped_by"].value_or(std::string());
  if (const toml::array* slots = file["slot"].as_array()) {
    for (const toml::node& node : *slots) {
      const toml::table* t = node.as_table();
      if (t == nullptr) throw bad("a [[slot]] is a table");
      const std::optional<int64_t> slot = (*t)["slot"].value_exact<int64_t>(),
                                   code = (*t)["code"].value_exact<int64_t>(),
                                   base = (*t)["io_base"].value_exact<int64_t>();
      // value_exact takes only TOML integers, so a slot of 3.0 is refused; slot must lie in 0 to
      // 7, while code and io_base are not range checked.
      if (!slot || !code || !base || *slot < 0 || *slot > 7) throw bad("a [[slot]] has slot (0 to 7), code, io_base");
      run.probe.slots.push_back({static_cast<int>(*slot), static_cast<int>(*code), static_cast<long long>(*base)});
    }
  }
  if (const toml::array* programs = file["program"].as_array()) {
    for (const toml::node& node : *programs) {
      const toml::table* t = node.as_table();
      // An entry that is not a table, or has no string name, is refused with the same message;
      // stopped defaults to empty.
      const std::optional<std::string> name = t == nullptr ? std::nullopt : (*t)["name"].value<std::string>();
      if (!name) throw bad("a [[program]] has a name");
      run.programs.push_back({*name, (*t)["stopped"].value_or(std::string())});
    }
  }
  return run;
}

std::string recording_path(const std::string& folder, const std::string& program) {
  return (fs::path(folder) / (program + ".regrec")).string();
}

bool recording_written(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file or one shorter than the magic fails the read, so the result is false.
  char head[sizeof kMagic - 1] = {};
  return in.read(head, sizeof head) && std::string(head, sizeof head) == kMagic;
}

std::string replay_command(const std::string& recording) { return "./daq replay " + recording; }

namespace {

// A folder of our own in the temporary directory.
fs::path scratch_folder() {
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  std::random_device random;
  // create_directory returns false for a name already taken, so up to 100 random names are tried;
  // an empty path reports failure.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = tmp / ("daq_check-compare-" + std::to_string(random()));
    if (fs::create_directory(folder, ec)) return folder;
  }
  return {};
}

// Ordered by severity so std::max keeps the worst: differed outranks agreed, not compared outranks
// both.
constexpr int kAgreed = 0, kDiffered = 1, kNotCompared = 2;

// One program of the run: its recording against a run on the bench.
int compare_program(const std::string& folder, const std::string& name, const fs::path& scratch, double deadline) {
  write_console("\n==== " + name + "\n");
  const std::string recorded = recording_path(folder, name);
  const Program* program = find_program(name);
  std::string problem;
  // The recording is checked first, so a program missing from the table that also has no recording
  // reports the missing file.
  if (!recording_written(recorded)) {
    problem = "no recording " + recorded;
  } else if (program == nullptr || !checked_family(*program)) {
    problem = "not a program of the suite";
  }
  if (!problem.empty()) {
    write_console("not compared: " + problem + "\n");
    return kNotCompared;
  }
  const std::string bench = recording_path(scratch.string(), name);
  // The program runs again with the recording environment pointed at the scratch folder, under the
  // same file name as the kept recording.
  const Run on_bench = run_program({executable(own_folder(), name)}, deadline, "", recording_environment(bench), false);
  // An interrupted rerun is not compared, and compare_run then stops at its next check.
  if (interrupted()) return kNotCompared;
  if (!recording_written(bench)) {
    write_console("not compared: the run on the bench left no recording (status " + std::to_string(on_bench.status) +
                  ")\n");
    return kNotCompared;
  }
  const Run diff =
      run_program({executable(own_folder(), "regio_replay"), "--diff", "--max", "1", recorded, bench}, deadline, "");
  return diff.status == kAgreed ? kAgreed : diff.status == kDiffered ? kDiffered : kNotCompared;
}

}  // namespace

int compare_run(const std::string& folder, const RunFile& run, const std::vector<std::string>& not_run,
                double deadline) {
  // One scratch folder holds every rerun's recording; it is removed before any of the returns
  // below.
  const fs::path scratch = scratch_folder();
  if (scratch.empty()) {
    std::fprintf(stderr, "daq_check: no scratch folder in the temporary directory\n");
    return kNotCompared;
  }
  int status = kAgreed;
  for (const RunFile::Ran& p : run.programs) {
    if (interrupted()) break;
    // For agreed, differed, agreed the status ends at 1; a single not-compared program makes it 2.
    status = std::max(status, compare_program(folder, p.name, scratch, deadline));
  }
  // no recording to compare, as none was made: not a fault of the folder
  for (const std::string& name : not_run) {
    if (interrupted()) break;
    // These print a line each but leave the status as it is.
    write_console("\n==== " + name + "\nnot compared: not run: the run was stopped by " + run.stopped_by + "\n");
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  // 130 after an interruption overrides any comparison status, once the scratch folder is gone.
  if (interrupted()) return 130;
  // A run with no programs returns 2 rather than the untouched 0.
  if (run.programs.empty()) {
    write_console("no program ran in " + folder + "\n");
    return kNotCompared;
  }
  return status;
}

}  // namespace daq_check
