// The records of a run: JUnit XML, the run's folder, history.csv.
#include "records.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "recorded_run.h"

namespace daq_check {

namespace {

namespace fs = std::filesystem;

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

bool has_recording(const Job& job) { return !job.recording.empty() && !job.recording_missing; }

// The body of a failure or error: the recording that shows it, and the
// command that replays it.
std::string evidence(const Job& job) {
  if (!has_recording(job)) return "";
  return xml("recording: " + job.recording + "\nreplay: " + replay_command(job.recording), false);
}

// The end of an element whose attributes are written: its body, if any.
std::string closed(const char* name, const std::string& body) {
  return body.empty() ? "/>" : ">" + body + "</" + name + ">";
}

std::string base_text(const BoardOutcome& o) { return o.io_base < 0 ? "-" : hex(o.io_base); }

std::string board_name(const BoardOutcome& o, size_t index) {
  std::string n = o.slot >= 0 ? "slot " + std::to_string(o.slot) : "board " + std::to_string(index + 1);
  n += ", I/O base " + base_text(o) + ", switch " + (o.switch_set.empty() ? "-" : o.switch_set) + ", " +
       (o.model.empty() ? "-" : o.model);
  if (!o.label.empty()) n += ", " + o.label;
  return n;
}

// ---- history.csv: one list of columns for the header and every row

struct CsvRow {
  std::string time{}, label{}, slot{}, switch_set{}, model{}, check{}, value{}, expected{}, result{};
  std::string recording{}, replay{};  // a recorded run's, on the rows of a check abnormal or a board not checked
};

struct CsvColumn {
  const char* head;
  std::string CsvRow::*field;
};

constexpr CsvColumn kCsvColumns[] = {
    {.head = "time", .field = &CsvRow::time},     {.head = "station label", .field = &CsvRow::label},
    {.head = "slot", .field = &CsvRow::slot},     {.head = "switch", .field = &CsvRow::switch_set},
    {.head = "model", .field = &CsvRow::model},   {.head = "check", .field = &CsvRow::check},
    {.head = "value", .field = &CsvRow::value},   {.head = "expected", .field = &CsvRow::expected},
    {.head = "result", .field = &CsvRow::result}, {.head = "recording", .field = &CsvRow::recording},
    {.head = "replay", .field = &CsvRow::replay},
};

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string q = "\"";
  for (char ch : text) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return q + "\"";
}

std::string csv_line(const CsvRow& row) {
  std::string line;
  for (const CsvColumn& c : kCsvColumns) line += (line.empty() ? "" : ",") + csv_field(row.*c.field);
  return line + "\n";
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

}  // namespace

// Writes (or appends) a file and says whether every byte reached it.
bool write_file(const std::string& path, const std::string& text, bool append) {
  std::ofstream f(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  f << text;
  f.flush();
  const bool written = static_cast<bool>(f);
  f.close();
  if (written && !f.fail()) return true;
  std::fprintf(stderr, "daq_check: cannot write %s\n", path.c_str());
  return false;
}

std::string csv_head() {
  std::string head;
  for (const CsvColumn& c : kCsvColumns) head += (head.empty() ? "" : ",") + std::string(c.head);
  return head + "\n";
}

std::string csv_rows(const std::string& started, const std::vector<Job>& jobs) {
  std::string rows;
  for (const Job& job : jobs) {
    for (const BoardOutcome& o : job.boards) {
      CsvRow row{.time = started,
                 .label = o.label,
                 .slot = o.slot < 0 ? "" : std::to_string(o.slot),
                 .switch_set = o.switch_set,
                 .model = o.model};
      const auto name_recording = [&](bool failed) {
        row.recording = failed && has_recording(job) ? job.recording : "";
        row.replay = row.recording.empty() ? "" : replay_command(job.recording);
      };
      for (const verdict::Check& k : o.checks) {
        row.check = k.name;
        row.value = k.value;
        row.expected = k.expected;
        row.result = result_text(k.result);
        name_recording(k.result == verdict::Result::Abnormal);
        rows += csv_line(row);
      }
      if (o.outcome == Outcome::NotChecked) {
        row.check = "checked";
        row.value = row.expected = "";
        row.result = "not checked";
        name_recording(true);
        rows += csv_line(row);
      }
    }
  }
  return rows;
}

std::string junit(const std::vector<Job>& jobs) {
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
                   xml(k.label + ": " + k.value + (k.expected.empty() ? "" : ", expected " + k.expected), true) + "\"" +
                   closed("failure", evidence(job));
        }
        cases += out() + "</testcase>\n";
      }
      if (o.outcome == Outcome::NotChecked) {
        ++tests;
        ++errors;
        cases += "    <testcase classname=\"" + xml(classname, true) + "\" name=\"" +
                 xml("checked (" + name + ")", true) + "\"><error message=\"" + xml(o.not_checked, true) + "\"" +
                 closed("error", evidence(job)) + out() + "</testcase>\n";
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
               xml(why, true) + "\"" + closed("error", evidence(job)) + "</testcase>\n";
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
  f += "</testsuites>\n";
  return f;
}

bool prepare_records(Records& r, std::string& error) {
  std::string why;
  if (!r.junit.empty() && !writable(r.junit, why)) {
    error = "cannot write " + r.junit + ": " + why;
    return false;
  }
  if (!r.log_dir.empty()) {
    r.run_folder = make_run_folder(r.log_dir, why);
    if (r.run_folder.empty()) {
      error = "cannot write in " + r.log_dir + ": " + why;
      return false;
    }
    const std::string history = (fs::path(r.log_dir) / "history.csv").string();
    if (!writable(history, why)) {
      error = "cannot write " + history + ": " + why;
      return false;
    }
  }
  return true;
}

bool write_records(const Records& r, const Context& c, const std::vector<Job>& jobs) {
  bool written = true;
  const std::string report = junit(jobs);
  if (!r.junit.empty()) written = write_file(r.junit, report) && written;
  if (!r.run_folder.empty()) {
    written = write_file((fs::path(r.run_folder) / "transcript.txt").string(), c.transcript) && written;
    written = write_file((fs::path(r.run_folder) / "summary.txt").string(), c.summary) && written;
    written = write_file((fs::path(r.run_folder) / "junit.xml").string(), report) && written;
    const std::string history = (fs::path(r.log_dir) / "history.csv").string();
    std::error_code ec;
    const bool fresh = !fs::exists(history, ec) || fs::file_size(history, ec) == 0;
    written =
        write_file(history, (fresh ? "\xEF\xBB\xBF" + csv_head() : "") + csv_rows(c.started, jobs), true) && written;
  }
  return written;
}

}  // namespace daq_check
