// daq_check: a verdict for test stations. Runs a self-test or dx510diag, or
// for `all` the one program that serves each board in the driver's device
// table, shows the programs' output as it comes, reads every check line,
// and ends with a summary per program, a tally and the verdict in its exit
// status (0 every check normal, 1 a check abnormal, 2 boards not checked,
// 130 interrupted). See docs/station.md.
#include <toml++/toml.h>
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform.h"
#include "verdict.h"

namespace daq_check {

namespace {

namespace fs = std::filesystem;

constexpr double kDefaultDeadline = 600;  // seconds per program
constexpr int kInterruptedCode = 130;

// The suite's programs (console/programs.txt).
struct Program {
  std::string_view family, name;
  int code;                 // device code; -1: none
  std::string_view models;  // comma-separated; a self-test that names two tells them apart
};
constexpr Program kPrograms[] = {
#include "program_list.inc"
};

std::vector<std::string> split_models(std::string_view models) {
  std::vector<std::string> out;
  while (!models.empty()) {
    const size_t comma = models.find(',');
    out.emplace_back(models.substr(0, comma));
    models = comma == std::string_view::npos ? std::string_view() : models.substr(comma + 1);
  }
  return out;
}

bool checked_family(const Program& p) { return p.family == "selftest" || p.family == "dx510"; }

const Program* find_program(std::string_view name) {
  for (const Program& p : kPrograms) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

std::string checked_programs() {
  std::string list;
  for (const Program& p : kPrograms) {
    if (checked_family(p)) list += (list.empty() ? "" : " ") + std::string(p.name);
  }
  return list;
}

// The programs of a device code that check all its models, and the models.
std::vector<std::string> models_of_code(int code) {
  std::vector<std::string> models;
  for (const Program& p : kPrograms) {
    if (!checked_family(p) || p.code != code) continue;
    for (const std::string& m : split_models(p.models)) {
      if (std::find(models.begin(), models.end(), m) == models.end()) models.push_back(m);
    }
  }
  return models;
}

// The program that checks a model of a code: one that tells every model of
// the code apart if there is one, else the program of that model.
const Program* program_for(int code, const std::string& model) {
  const std::vector<std::string> all = models_of_code(code);
  for (const Program& p : kPrograms) {
    if (checked_family(p) && p.code == code && split_models(p.models).size() == all.size()) return &p;
  }
  for (const Program& p : kPrograms) {
    if (!checked_family(p) || p.code != code) continue;
    const std::vector<std::string> ms = split_models(p.models);
    if (std::find(ms.begin(), ms.end(), model) != ms.end()) return &p;
  }
  return nullptr;
}

std::string hex(long long v) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llX", v);
  return text;
}

// ---- station file

struct StationSlot {
  std::string model, label;
};

std::map<int, StationSlot> read_station(const std::string& path) {
  std::map<int, StationSlot> slots;
  toml::table file;
  try {
    file = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    throw std::runtime_error(path + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
  }
  for (const auto& [key, node] : file) {
    if (key.str() != "board") throw std::runtime_error(path + ": unknown key '" + std::string(key.str()) + "'");
  }
  const toml::array* boards = file["board"].as_array();
  if (file.contains("board") && boards == nullptr) throw std::runtime_error(path + ": 'board' is [[board]] tables");
  if (boards == nullptr) return slots;
  for (const toml::node& node : *boards) {
    const toml::table* t = node.as_table();
    const int line = static_cast<int>(node.source().begin.line);
    const std::string where = path + ":" + std::to_string(line) + ": ";
    if (t == nullptr) throw std::runtime_error(where + "a [[board]] is a table");
    for (const auto& [key, value] : *t) {
      if (key.str() != "slot" && key.str() != "model" && key.str() != "label")
        throw std::runtime_error(where + "unknown key '" + std::string(key.str()) + "' (slot, model, label)");
    }
    const std::optional<int64_t> slot = (*t)["slot"].value<int64_t>();
    if (!slot || *slot < 0 || *slot > 7) throw std::runtime_error(where + "'slot' is a number from 0 to 7");
    if (slots.contains(static_cast<int>(*slot)))
      throw std::runtime_error(where + "slot " + std::to_string(*slot) + " is named twice");
    StationSlot s;
    if (t->contains("model")) {
      const std::optional<std::string> model = (*t)["model"].value<std::string>();
      bool known = false;
      for (const Program& p : kPrograms) {
        for (const std::string& m : split_models(p.models)) known = known || (model && m == *model);
      }
      if (!known) throw std::runtime_error(where + "'model' is a model the programs check, e.g. \"VX-424B\"");
      s.model = *model;
    }
    if (t->contains("label")) {
      const std::optional<std::string> label = (*t)["label"].value<std::string>();
      if (!label) throw std::runtime_error(where + "'label' is a text");
      s.label = *label;
    }
    slots[static_cast<int>(*slot)] = s;
  }
  return slots;
}

// ---- the plan and the outcome

struct BoardOutcome {
  int slot = -1;  // -1: not known (a program's own bench)
  long long io_base = -1;
  std::string switch_set, model, label, note;
  std::vector<verdict::Check> checks;
  std::string transcript;
  int code = 0;             // 0 pass, 1 fail, 2 not checked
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
  bool ran = false;  // false: Ctrl-C came before its turn
  int code = 0;      // 0, 1, 2 as for a board
};

struct Context {
  std::map<int, StationSlot> station;
  double deadline = kDefaultDeadline;
  std::string summary, transcript;  // for the records (UTF-8)
  std::vector<std::string> unserved;
  std::string started;  // time of the run
};

std::string local_time(std::time_t t, const char* format) {
  char text[64];
  std::strftime(text, sizeof text, format, std::localtime(&t));
  return text;
}

std::string label_of(const Context& c, int slot) {
  const auto it = c.station.find(slot);
  return it == c.station.end() ? "" : it->second.label;
}

void say(Context& c, const std::string& text) {
  c.summary += text;
  write_console(utf8_to_console(text));
}

// Runs one program and judges the boards that are its to judge.
void run_job(Context& c, Job& job) {
  const std::string head = "\n==== " + job.name;
  std::string boards;
  for (size_t i = 0; i < job.seen.size(); ++i) {
    if (job.model[i].empty()) continue;
    boards += std::string(boards.empty() ? ": " : ", ") + "slot " + std::to_string(job.seen[i].slot) + " (" +
              job.model[i] + ")";
  }
  write_console(utf8_to_console(head + boards + "\n"));
  c.transcript += head + boards + "\n";
  job.timestamp = local_time(std::time(nullptr), "%Y-%m-%dT%H:%M:%S");
  job.ran = true;
  job.run = run_program({job.path}, c.deadline);
  const std::string out = console_to_utf8(job.run.out);
  c.transcript += out;
  job.report = verdict::read_output(out);
  job.problems = job.report.problems;

  const bool stopped = job.run.deadline || job.run.interrupted;
  const std::string step = verdict::last_step(out);
  if (!stopped && job.run.status != 255)
    job.problems.push_back("the program ended with status " + std::to_string(job.run.status) +
                           ", not through its normal end");
  if (stopped && job.report.boards.empty())
    job.problems.push_back(std::string(job.run.deadline ? "stopped at its deadline" : "interrupted") +
                           (step.empty() ? "" : " in: " + step));

  for (size_t k = 0; k < job.report.boards.size(); ++k) {
    verdict::Board& b = job.report.boards[k];
    const size_t position = static_cast<size_t>(b.number - 1);
    BoardOutcome o;
    if (job.by_slot && position < job.seen.size()) {
      if (job.model[position].empty()) continue;  // another program judges it
      o.slot = job.seen[position].slot;
      o.io_base = job.seen[position].io_base;
      o.label = label_of(c, o.slot);
      o.note = job.notes[position];
      o.model = b.model.empty() ? job.model[position] : b.model;
    } else {
      o.model = b.model.empty() ? std::string(split_models(job.program ? job.program->models : "").empty()
                                                  ? ""
                                                  : split_models(job.program->models)[0])
                                : b.model;
    }
    o.switch_set = b.switch_set;
    o.checks = b.checks;
    o.transcript = out.substr(b.begin, b.end - b.begin);
    o.code = verdict::board_code(b);
    const bool last = k + 1 == job.report.boards.size();
    if (last && stopped) {
      if (job.run.deadline) {
        o.checks.push_back(
            {"finished before the deadline", "step", "stopped in: " + step, "finished", verdict::Result::Abnormal});
        o.code = 1;
      } else {
        o.code = o.code == 1 ? 1 : 2;  // what was judged stands
        o.not_checked = "interrupted in: " + step;
      }
    }
    job.boards.push_back(std::move(o));
  }
  // boards the program never reached
  if (job.by_slot) {
    for (size_t i = job.report.boards.size(); i < job.seen.size(); ++i) {
      if (job.model[i].empty()) continue;
      BoardOutcome o;
      o.slot = job.seen[i].slot;
      o.io_base = job.seen[i].io_base;
      o.label = label_of(c, o.slot);
      o.model = job.model[i];
      o.note = job.notes[i];
      o.code = 2;
      o.not_checked = "not reached by " + job.name;
      job.boards.push_back(std::move(o));
    }
  }
  job.code = 0;
  for (const BoardOutcome& o : job.boards) job.code = std::max(job.code, o.code);
  if (!job.problems.empty() || job.boards.empty()) job.code = 2;
  if (job.run.interrupted && job.code == 0) job.code = 2;  // an abnormal check before Ctrl-C still fails
}

const char* code_text(int code) {
  return code == 0   ? "PASS: every check of every board normal"
         : code == 1 ? "FAIL: a check abnormal"
                     : "ERROR: the boards could not be checked";
}

const char* result_text(verdict::Result r) {
  switch (r) {
    case verdict::Result::Normal: return "normal";
    case verdict::Result::Abnormal: return "ABNORMAL";
    case verdict::Result::Info: return "info";
  }
  return "";
}

std::string cell(const std::string& text, size_t width) {
  // width in characters as a terminal shows them: count UTF-8 lead bytes
  size_t shown = 0;
  for (unsigned char ch : text) shown += (ch & 0xC0) != 0x80;
  return text + std::string(shown < width ? width - shown : 0, ' ') + "  ";
}

std::string slot_text(const BoardOutcome& o) { return o.slot < 0 ? "-" : std::to_string(o.slot); }
std::string base_text(const BoardOutcome& o) { return o.io_base < 0 ? "-" : hex(o.io_base); }

void summarize(Context& c, const Job& job) {
  char head[160];
  std::snprintf(head, sizeof head, "\n---- %s: %s (%.1f s)\n", job.name.c_str(), code_text(job.code), job.run.seconds);
  std::string s = head;
  bool rows = false;
  for (const BoardOutcome& o : job.boards) rows = rows || !o.checks.empty();
  if (rows) {
    s += cell("slot", 4) + cell("I/O base", 8) + cell("switch", 6) + cell("model", 11) + cell("label", 12) +
         cell("check", 34) + cell("value", 18) + cell("expected", 18) + "result\n";
  }
  for (const BoardOutcome& o : job.boards) {
    for (const verdict::Check& k : o.checks) {
      s += cell(slot_text(o), 4) + cell(base_text(o), 8) + cell(o.switch_set.empty() ? "-" : o.switch_set, 6) +
           cell(o.model, 11) + cell(o.label, 12) + cell(k.name, 34) + cell(k.value, 18) + cell(k.expected, 18) +
           result_text(k.result) + "\n";
    }
  }
  for (const BoardOutcome& o : job.boards) {
    if (!o.not_checked.empty())
      s += "not checked: slot " + slot_text(o) + " (" + o.model + "): " + o.not_checked + "\n";
    if (!o.note.empty()) s += "note: " + o.note + "\n";
  }
  for (const std::string& p : job.problems) s += "problem: " + p + "\n";
  say(c, s);
}

// ---- records

std::string xml(std::string_view text, bool attribute) {
  std::string s;
  s.reserve(text.size());
  for (char ch : text) {
    const unsigned char u = static_cast<unsigned char>(ch);
    switch (ch) {
      case '&': s += "&amp;"; break;
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '"': s += "&quot;"; break;
      case '\t': s += attribute ? "&#9;" : "\t"; break;
      case '\n': s += attribute ? "&#10;" : "\n"; break;
      case '\r': break;
      default:
        if (u >= 0x20) s += ch;  // other control characters have no place in XML
    }
  }
  return s;
}

std::string board_name(const BoardOutcome& o, size_t index) {
  std::string n = o.slot >= 0 ? "slot " + std::to_string(o.slot) : "board " + std::to_string(index + 1);
  n += ", I/O base " + base_text(o) + ", switch " + (o.switch_set.empty() ? "-" : o.switch_set) + ", " +
       (o.model.empty() ? "-" : o.model);
  if (!o.label.empty()) n += ", " + o.label;
  return n;
}

std::string junit(const Context& c, const std::vector<Job>& jobs) {
  std::string f = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"daq check\">\n";
  const std::string host = xml(host_name(), true);
  for (const Job& job : jobs) {
    std::string cases;
    int tests = 0, failures = 0, errors = 0;
    for (size_t i = 0; i < job.boards.size(); ++i) {
      const BoardOutcome& o = job.boards[i];
      const std::string classname =
          job.name + "." + (o.slot >= 0 ? "slot" + std::to_string(o.slot) : "board" + std::to_string(i + 1));
      const std::string name = board_name(o, i);
      bool transcript = false;
      auto out = [&] {
        if (transcript) return std::string();
        transcript = true;
        return "<system-out>" + xml(o.transcript, false) + "</system-out>";
      };
      for (const verdict::Check& k : o.checks) {
        if (k.result == verdict::Result::Info) continue;
        ++tests;
        cases += "    <testcase classname=\"" + xml(classname, true) + "\" name=\"" +
                 xml(k.name + " (" + name + ")", true) + "\">";
        if (k.result == verdict::Result::Abnormal) {
          ++failures;
          cases += "<failure message=\"" +
                   xml(k.label + ": " + k.value + (k.expected.empty() ? "" : ", expected " + k.expected), true) +
                   "\"/>";
        }
        cases += out() + "</testcase>\n";
      }
      if (o.code == 2) {
        ++tests;
        ++errors;
        cases += "    <testcase classname=\"" + xml(classname, true) + "\" name=\"" +
                 xml("checked (" + name + ")", true) + "\"><error message=\"" + xml(o.not_checked, true) + "\"/>" +
                 out() + "</testcase>\n";
      }
    }
    if (!job.ran) {
      f += "  <testsuite name=\"" + xml(job.name, true) + "\" tests=\"1\" failures=\"0\" errors=\"1\" hostname=\"" +
           host + "\">\n    <testcase classname=\"" + xml(job.name, true) +
           "\" name=\"boards checked\"><error message=\"not run: the run was stopped by Ctrl-C\"/></testcase>\n"
           "  </testsuite>\n";
      continue;
    }
    if (!job.problems.empty() || job.boards.empty()) {
      std::string why;
      for (const std::string& p : job.problems) why += p + "; ";
      if (why.empty()) why = "no board checked";
      ++tests;
      ++errors;
      cases += "    <testcase classname=\"" + xml(job.name, true) + "\" name=\"boards checked\"><error message=\"" +
               xml(why, true) + "\"/></testcase>\n";
    }
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", job.run.seconds);
    f += "  <testsuite name=\"" + xml(job.name, true) + "\" tests=\"" + std::to_string(tests) + "\" failures=\"" +
         std::to_string(failures) + "\" errors=\"" + std::to_string(errors) + "\" time=\"" + time + "\" timestamp=\"" +
         job.timestamp + "\" hostname=\"" + host + "\">\n" + cases;
    const std::string head = job.report.boards.empty()
                                 ? console_to_utf8(job.run.out)
                                 : console_to_utf8(job.run.out).substr(0, job.report.boards.front().begin);
    f += "    <system-out>" + xml(head, false) + "</system-out>\n  </testsuite>\n";
  }
  (void)c;
  f += "</testsuites>\n";
  return f;
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string q = "\"";
  for (char ch : text) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return q + "\"";
}

std::string csv_rows(const Context& c, const std::vector<Job>& jobs) {
  std::string rows;
  for (const Job& job : jobs) {
    for (const BoardOutcome& o : job.boards) {
      const std::string head = csv_field(c.started) + "," + csv_field(o.label) + "," +
                               (o.slot < 0 ? "" : std::to_string(o.slot)) + "," + csv_field(o.switch_set) + "," +
                               csv_field(o.model) + ",";
      for (const verdict::Check& k : o.checks) {
        rows += head + csv_field(k.name) + "," + csv_field(k.value) + "," + csv_field(k.expected) + "," +
                result_text(k.result) + "\n";
      }
      if (o.code == 2) rows += head + "checked,," + ",not checked\n";
    }
  }
  return rows;
}

constexpr std::string_view kCsvHead = "time,station label,slot,switch,model,check,value,expected,result\n";

// Writes (or appends) a file and says whether every byte reached it.
bool write_file(const std::string& path, const std::string& text, bool append = false) {
  std::ofstream f(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  f << text;
  f.flush();
  const bool written = static_cast<bool>(f);
  f.close();
  if (written && !f.fail()) return true;
  std::fprintf(stderr, "daq_check: cannot write %s\n", path.c_str());
  return false;
}

// Refused before anything runs: a file that cannot be opened for writing.
bool writable(const std::string& path, std::string& why) {
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) {
    why = std::strerror(errno);
    return false;
  }
  std::fclose(f);
  return true;
}

// The run's dated folder under DIR, made now.
std::string make_run_folder(const std::string& dir, std::string& why) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  const std::string stamp = local_time(std::time(nullptr), "%Y-%m-%d_%H%M%S");
  for (int n = 1; n < 100; ++n) {
    const fs::path folder = fs::path(dir) / (n == 1 ? stamp : stamp + "_" + std::to_string(n));
    if (fs::exists(folder, ec)) continue;
    if (!fs::create_directory(folder, ec)) {
      why = ec.message();
      return "";
    }
    return folder.string();
  }
  why = "too many runs in one second";
  return "";
}

// The help's usage line names the program argument, which CLI11 leaves to us.
class Help : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override {
    return "usage: daq_check [OPTIONS] PROGRAM|all\n";
  }
};

// A program's run, with the boards of its code that it will find, in its order.
Job job_for(const Probe& probe, const Program* p, const std::string& path) {
  Job job;
  job.program = p;
  job.path = path;
  job.name = p != nullptr ? std::string(p->name) : fs::path(path).filename().string();
  if (p != nullptr && !probe.own_benches && probe.error.empty()) {
    job.by_slot = true;
    for (const Slot& s : probe.slots) {
      if (s.code != p->code) continue;
      job.seen.push_back(s);
      job.model.push_back("");
      job.notes.push_back("");
    }
  }
  return job;
}

std::string joined(const std::vector<std::string>& models) {
  std::string text;
  for (const std::string& m : models) text += (text.empty() ? "" : " or ") + m;
  return text;
}

// `all`: each board by the program that serves its code and model.
void plan_all(Context& c, const Probe& probe, const std::string& folder, std::vector<Job>& jobs) {
  std::map<const Program*, size_t> index;
  std::map<int, std::string> notes;
  // each board by the program that serves its code and model
  for (const Slot& s : probe.slots) {
    const std::vector<std::string> models = models_of_code(s.code);
    if (models.empty()) {
      char text[128];
      std::snprintf(text, sizeof text, "slot %d: device code 0x%X: no program checks this board", s.slot,
                    static_cast<unsigned>(s.code));
      c.unserved.push_back(text);
      continue;
    }
    const auto st = c.station.find(s.slot);
    std::string model = models[0];
    if (st != c.station.end() && !st->second.model.empty()) {
      if (std::find(models.begin(), models.end(), st->second.model) != models.end()) {
        model = st->second.model;
      } else {
        notes[s.slot] = "slot " + std::to_string(s.slot) + ": the station file names a " + st->second.model +
                        ", but device code " + hex(s.code) + " is a board of another model";
      }
    }
    const Program* p = program_for(s.code, model);
    const bool tells_apart = split_models(p->models).size() == models.size();
    if (!tells_apart && (st == c.station.end() || st->second.model != model)) {
      std::string others;
      for (const std::string& m : models) {
        if (m != model) others += (others.empty() ? "" : " or ") + m;
      }
      notes[s.slot] += std::string(notes[s.slot].empty() ? "" : "; ") + "slot " + std::to_string(s.slot) +
                       ": device code " + hex(s.code) + " is a " + model + " or a " + others +
                       ", which no program tells apart: checked as a " + model + " by " + std::string(p->name) +
                       "; for a " + others +
                       " name it in a station file (--station FILE: [[board]] slot = " + std::to_string(s.slot) +
                       ", model = \"" + others + "\")";
    }
    if (!index.contains(p)) {
      index[p] = jobs.size();
      jobs.push_back(job_for(probe, p, executable(folder, std::string(p->name))));
    }
    Job& job = jobs[index[p]];
    // a program that tells the models apart names the model itself
    const std::string shown = tells_apart ? joined(split_models(p->models)) : model;
    for (size_t i = 0; i < job.seen.size(); ++i) {
      if (job.seen[i].slot == s.slot) {
        job.model[i] = shown;
        job.notes[i] = notes[s.slot];
      }
    }
  }
}

int usage_error(const std::string& text) {
  std::fprintf(stderr, "daq_check: %s\n", text.c_str());
  return 2;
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
  std::string junit_path, log_dir, station_path;
  double deadline = kDefaultDeadline;
  app.add_option("--junit", junit_path, "write a JUnit XML report to FILE")->type_name("FILE");
  app.add_option("--log", log_dir, "keep the run in a dated folder of DIR and append to DIR/history.csv")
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
    const bool by_name = target.find('/') == std::string::npos && target.find('\\') == std::string::npos;
    if (by_name && (named == nullptr || !checked_family(*named)))
      return usage_error(target + " is no self-test or dx510diag; the programs: " + checked_programs() + ", or all");
    if (named != nullptr && !checked_family(*named)) named = nullptr;
  }

  Context c;
  c.deadline = deadline;
  std::string why;
  if (!junit_path.empty() && !writable(junit_path, why)) return usage_error("cannot write " + junit_path + ": " + why);
  std::string run_folder;
  if (!log_dir.empty()) {
    run_folder = make_run_folder(log_dir, why);
    if (run_folder.empty()) return usage_error("cannot write in " + log_dir + ": " + why);
    if (!writable((fs::path(log_dir) / "history.csv").string(), why))
      return usage_error("cannot write " + (fs::path(log_dir) / "history.csv").string() + ": " + why);
  }
  try {
    if (!station_path.empty()) c.station = read_station(station_path);
  } catch (const std::exception& e) {
    return usage_error(e.what());
  }
  c.started = local_time(std::time(nullptr), "%Y-%m-%d %H:%M:%S");

  catch_interrupt();
  const Probe probe = probe_boards();
  const std::string folder = own_folder();
  std::vector<Job> jobs;
  int code = 0;

  if (target != "all") {
    Job job =
        job_for(probe, named,
                named != nullptr && target.find('/') == std::string::npos && target.find('\\') == std::string::npos
                    ? executable(folder, target)
                    : target);
    for (size_t i = 0; i < job.seen.size(); ++i) {
      const auto st = c.station.find(job.seen[i].slot);
      const std::vector<std::string> ms = split_models(named->models);
      job.model[i] = joined(ms);
      if (st != c.station.end() && !st->second.model.empty() &&
          std::find(ms.begin(), ms.end(), st->second.model) == ms.end())
        job.notes[i] = "slot " + std::to_string(job.seen[i].slot) + " holds a " + st->second.model +
                       " by the station file, which " + job.name + " does not check";
    }
    jobs.push_back(std::move(job));
  } else if (probe.own_benches) {
    // the simulated bench without a bench file: every program on its own boards
    for (const Program& p : kPrograms) {
      if (checked_family(p)) jobs.push_back(job_for(probe, &p, executable(folder, std::string(p.name))));
    }
  } else if (!probe.error.empty()) {
    say(c, "\n---- all: ERROR: the boards could not be checked\nproblem: " + probe.error + "\n");
    code = 2;
  } else {
    plan_all(c, probe, folder, jobs);
    if (jobs.empty() && c.unserved.empty()) {
      say(c, "\n---- all: ERROR: the boards could not be checked\nproblem: no board in the device table\n");
      code = 2;
    }
  }

  for (Job& job : jobs) {
    if (interrupted()) break;
    run_job(c, job);
    summarize(c, job);
    code = std::max(code, job.code);
  }
  for (const std::string& u : c.unserved) say(c, "\nnot checked: " + u + "\n");
  if (!c.unserved.empty()) code = 2;  // a board that no program could check

  // the tally
  int programs[3] = {0, 0, 0}, boards[3] = {0, 0, 0};
  for (const Job& job : jobs) {
    if (!job.ran) {  // Ctrl-C came first
      ++programs[2];
      for (const std::string& m : job.model) boards[2] += !m.empty() || !job.by_slot;
      continue;
    }
    ++programs[job.code];
    for (const BoardOutcome& o : job.boards) ++boards[o.code];
  }
  boards[2] += static_cast<int>(c.unserved.size());
  const bool was_interrupted = interrupted();
  char tally[256];
  std::snprintf(tally, sizeof tally,
                "\n==== %s: %s%s; programs: %d passed, %d failed, %d not checked; boards: %d passed, %d failed, %d "
                "not checked\n",
                target.c_str(), was_interrupted ? "INTERRUPTED: " : "",
                was_interrupted ? "the run was stopped by Ctrl-C"
                                : (code == 0   ? "PASS"
                                   : code == 1 ? "FAIL"
                                               : "ERROR"),
                programs[0], programs[1], programs[2], boards[0], boards[1], boards[2]);
  say(c, tally);

  bool written = true;
  const std::string report = junit(c, jobs);
  if (!junit_path.empty()) written = write_file(junit_path, report) && written;
  if (!run_folder.empty()) {
    written = write_file((fs::path(run_folder) / "transcript.txt").string(), c.transcript) && written;
    written = write_file((fs::path(run_folder) / "summary.txt").string(), c.summary) && written;
    written = write_file((fs::path(run_folder) / "junit.xml").string(), report) && written;
    const std::string history = (fs::path(log_dir) / "history.csv").string();
    std::error_code ec;
    const bool fresh = !fs::exists(history, ec) || fs::file_size(history, ec) == 0;
    written =
        write_file(history, (fresh ? "\xEF\xBB\xBF" + std::string(kCsvHead) : "") + csv_rows(c, jobs), true) && written;
  }
  if (was_interrupted) return kInterruptedCode;
  if (!written) return 2;
  return code;
}

}  // namespace daq_check

#ifndef _WIN32
int main(int argc, char** argv) { return daq_check::run_main(argc, argv); }
#endif
