// The records of a run: JUnit XML, the run's folder, history.csv.
#include "records.h"

#include <cerrno>
#include <cstdint>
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

// The system's reason for an error number; never "Success".
std::string reason(int error) { return error != 0 ? std::strerror(error) : "not every byte was written"; }

// Writes a file whole (or appends to it); false, with the reason, when not
// every byte reached it.
bool put_file(const std::string& path, std::string_view text, bool append, std::string& why) {
  std::FILE* f = std::fopen(path.c_str(), append ? "ab" : "wb");
  if (f == nullptr) {
    why = reason(errno);
    return false;
  }
  errno = 0;
  int error = 0;
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) error = errno;
  if (std::fflush(f) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  const bool full = error == 0 && !std::ferror(f);
  if (std::fclose(f) != 0 && full) {
    why = reason(errno);
    return false;
  }
  if (full) return true;
  why = reason(error);
  return false;
}

// A text record as the platform's editors read it (see kWindowsText); a
// whole file gets the byte-order mark there.
std::string text_record(std::string_view text, bool whole_file) {
  if (!kWindowsText) return std::string(text);
  std::string crlf = whole_file ? "\xEF\xBB\xBF" : "";
  crlf.reserve(crlf.size() + text.size() + text.size() / 16);
  for (char ch : text) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  return crlf;
}

// There, as a file or as a link (even one to nowhere).
bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec)) || fs::exists(path, ec);
}

// Whether a record can be written there, leaving nothing behind: an existing
// file is opened for appending (which changes nothing), a new one is made
// and removed again.
bool can_write(const std::string& path, std::string& why) {
  const bool existed = exists(path);
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) {
    why = reason(errno);
    return false;
  }
  std::fclose(f);
  if (!existed) {
    std::error_code ec;
    fs::remove(path, ec);
  }
  return true;
}

// One file under two names (links, "." and "..", a symbolic link): the same
// file by identity where both exist, else the same path once resolved.
bool same_file(const std::string& a, const std::string& b) {
  const std::optional<FileId> ia = file_id(a), ib = file_id(b);
  if (ia && ib) return *ia == *ib;
  std::error_code ec1, ec2;
  const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec1), ec1);
  const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec2), ec2);
  return !ec1 && !ec2 && ca == cb;
}

// The folders of `dir` that do not exist yet, deepest first.
std::vector<fs::path> missing_folders(const std::string& dir) {
  std::vector<fs::path> missing;
  std::error_code ec;
  for (fs::path p = fs::absolute(dir, ec); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  return missing;
}

void remove_folders(const std::vector<fs::path>& deepest_first) {
  for (const fs::path& p : deepest_first) {
    std::error_code ec;
    fs::remove(p, ec);  // only ever an empty folder
  }
}

// The run's dated folder under DIR, made now; a run started in the same
// second (here or by another daq_check) gets the next number.
std::string make_run_folder(const std::string& dir, std::string& why) {
  const std::string stamp = local_time(std::time(nullptr), "%Y-%m-%d_%H%M%S");
  for (int n = 1; n < 1000; ++n) {
    const fs::path folder = fs::path(dir) / (n == 1 ? stamp : stamp + "_" + std::to_string(n));
    std::error_code ec;
    if (fs::create_directory(folder, ec)) return folder.string();
    if (ec) {
      why = folder.string() + ": " + ec.message();
      return "";
    }
  }
  why = "a thousand runs in one second";
  return "";
}

// ---- which history file

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// What the history file at `path` is to this run: missing or empty (fresh),
// or ours to append to (our header, its last row whole); else why not.
enum class History { Fresh, Ours, OtherColumns, CutRow, Unreadable };

// Looked at under the lock (see open_locked), so never half-way through
// another run's append.
History look(int fd, std::string& why) {
  char head[4096];
  size_t n = 0;
  long long got = 0;
  while (n < sizeof head && (got = read_at(fd, head + n, sizeof head - n, static_cast<long long>(n))) > 0)
    n += static_cast<size_t>(got);
  const long long size = got < 0 ? -1 : file_size(fd);
  char last = '\n';
  if (size < 0 || (size > 0 && read_at(fd, &last, 1, size - 1) != 1)) {
    why = reason(errno != 0 ? errno : EIO);
    return History::Unreadable;
  }
  if (size == 0) return History::Fresh;
  std::string_view first(head, n);
  if (first.starts_with(kBom)) first.remove_prefix(kBom.size());
  first = first.substr(0, first.find('\n'));
  if (first.ends_with('\r')) first.remove_suffix(1);
  if (std::string(first) + "\n" != csv_head()) return History::OtherColumns;
  return last == '\n' ? History::Ours : History::CutRow;
}

History look_at(const std::string& path, std::string& why) {
  errno = 0;
  const int fd = open_locked(path, false);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return History::Fresh;  // the folder is made (or refused) next
    why = errno == EAGAIN ? "another program holds it locked" : reason(errno);
    return History::Unreadable;
  }
  errno = 0;
  const History h = look(fd, why);
  close_locked(fd);
  return h;
}

// Appends the run's rows, with the header first where the file is fresh: the
// look and the append under one lock and the append in one write, so that
// runs that end together neither both start the file nor see each other's
// rows half-made.
bool append_history(const std::string& path, const std::string& rows, std::string& why) {
  errno = 0;
  const int fd = open_locked(path, true);
  if (fd < 0) {
    why = errno == EAGAIN ? "another program holds it locked" : reason(errno);
    return false;
  }
  errno = 0;
  const History h = look(fd, why);
  bool written = h != History::Unreadable;
  if (written) {
    const std::string text = text_record((h == History::Fresh ? std::string(kBom) + csv_head() : "") + rows, false);
    errno = 0;
    written = append_all(fd, text);
    if (!written) why = reason(errno);
  }
  errno = 0;
  if (!close_locked(fd) && written) {
    why = reason(errno);
    written = false;
  }
  return written;
}

// DIR/history.csv, or where that one has other columns or a cut last row
// (a full disk, a copy), the first of DIR/history-2.csv, history-3.csv, ...
// that is ours or fresh; nothing already there is changed. `note` says why
// the rows go elsewhere.
std::string choose_history(const std::string& dir, std::string& note, std::vector<std::string>& passed,
                           std::string& error) {
  const fs::path first = fs::path(dir) / "history.csv";
  for (int n = 1; n < 100; ++n) {
    const std::string path = (n == 1 ? first : fs::path(dir) / ("history-" + std::to_string(n) + ".csv")).string();
    std::string why;
    const History h = look_at(path, why);
    if (h == History::Unreadable) {
      error = "cannot read " + path + ": " + why;
      return "";
    }
    if (h == History::Fresh || h == History::Ours) return path;
    passed.push_back(path);
    if (n == 1) {
      note = first.string() +
             (h == History::CutRow ? " ends in a cut row" : " has other columns than this daq_check writes") +
             ": this run's rows go to ";
    }
  }
  error = "no history file to add to in " + dir + " (history.csv to history-99.csv are all taken)";
  return "";
}

}  // namespace

bool write_record(const std::string& path, std::string_view text, bool append) {
  std::string why;
  if (put_file(path, text, append, why)) return true;
  std::fprintf(stderr, "daq_check: cannot write %s: %s\n", path.c_str(), why.c_str());
  return false;
}

std::string csv_head() {
  std::string head;
  for (const CsvColumn& c : kCsvColumns) head += (head.empty() ? "" : ",") + std::string(c.head);
  return head + "\n";
}

std::string csv_rows(const std::string& started, const std::vector<Job>& jobs, const std::vector<Unserved>& unserved) {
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
  for (const Unserved& u : unserved) {
    rows += csv_line({.time = started, .slot = std::to_string(u.slot), .check = "checked", .result = "not checked"});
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
           "\" name=\"boards checked\"><error message=\"" +
           xml(job.problems.empty() ? "not run" : job.problems.front(), true) + "\"/></testcase>\n  </testsuite>\n";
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

bool prepare_records(Records& r, std::vector<Named> inputs, std::vector<Named> written, std::string& error) {
  if (!r.log_dir.empty()) {
    std::vector<std::string> passed;  // the history files left as they are: never written over either
    r.history = choose_history(r.log_dir, r.note, passed, error);
    if (r.history.empty()) return false;
    for (const std::string& p : passed) inputs.push_back({"an earlier history of --log " + r.log_dir, p});
    if (!r.note.empty()) r.note += r.history;
    written.push_back({"the history of --log " + r.log_dir, r.history});
  }
  if (!r.junit.empty()) written.insert(written.begin(), {"the --junit report", r.junit});
  // never a record over an input or over another record
  for (size_t i = 0; i < written.size(); ++i) {
    for (const Named& in : inputs) {
      if (!in.path.empty() && same_file(written[i].path, in.path)) {
        error = "cannot write " + written[i].path + ": it is " + in.what + " " + in.path;
        return false;
      }
    }
    for (size_t k = 0; k < i; ++k) {
      if (same_file(written[i].path, written[k].path)) {
        error = "cannot write " + written[i].path + ": it is " + written[k].what + " " + written[k].path;
        return false;
      }
    }
  }
  std::string why;
  if (!r.junit.empty() && !can_write(r.junit, why)) {
    error = "cannot write " + r.junit + ": " + why;
    return false;
  }
  if (r.log_dir.empty()) return true;
  // from here on what is made is taken back if the run is refused
  const std::vector<fs::path> missing = missing_folders(r.log_dir);
  std::error_code ec;
  fs::create_directories(r.log_dir, ec);
  if (ec || !fs::is_directory(r.log_dir, ec)) {
    error = "cannot write in " + r.log_dir + ": " + (ec ? ec.message() : reason(ENOTDIR));
    remove_folders(missing);
    return false;
  }
  if (!can_write(r.history, why)) {
    error = "cannot write " + r.history + ": " + why;
    remove_folders(missing);
    return false;
  }
  r.run_folder = make_run_folder(r.log_dir, why);
  if (r.run_folder.empty()) {
    error = "cannot write in " + r.log_dir + ": " + why;
    remove_folders(missing);
    return false;
  }
  return true;
}

bool write_records(const Records& r, const Context& c, const std::vector<Job>& jobs) {
  bool written = true;
  const std::string report = junit(jobs);
  if (!r.junit.empty()) written = write_record(r.junit, report) && written;
  if (!r.run_folder.empty()) {
    const fs::path folder(r.run_folder);
    written = write_record((folder / "transcript.txt").string(), text_record(c.transcript, true)) && written;
    written = write_record((folder / "summary.txt").string(), text_record(c.summary, true)) && written;
    written = write_record((folder / "junit.xml").string(), report) && written;
    // the header is looked at again: another run may have started the file meanwhile
    std::string why;
    if (!append_history(r.history, csv_rows(c.started, jobs, c.unserved), why)) {
      std::fprintf(stderr, "daq_check: cannot write %s: %s\n", r.history.c_str(), why.c_str());
      written = false;
    }
  }
  return written;
}

}  // namespace daq_check
