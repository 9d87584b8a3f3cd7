// Runs the programs and judges their boards.
#include "runner.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "recorded_run.h"

namespace daq_check {

namespace {

// An exit status of -1 comes back as 255, its low eight bits. run_job treats only this status as
// the program's normal end.
constexpr int kNormalEnd = 255;  // the self-tests and dx510diag end with status -1

// A slot that the station file does not name gets an empty label, so its board still gets a row in
// the summary.
std::string label_of(const Context& c, int slot) {
  const auto it = c.station.find(slot);
  return it == c.station.end() ? "" : it->second.label;
}

const char* outcome_text(Outcome o) {
  switch (o) {
    case Outcome::Pass: return "PASS: every check of every board normal";
    case Outcome::Fail: return "FAIL: a check abnormal";
    case Outcome::NotChecked: return "ERROR: the boards could not be checked";
  }
  return "";
}

// Pads the text to `width` shown characters and adds a two-space gap; longer text is not cut. For
// example, "slot" at width 4 gives "slot  ", and a three-character Japanese label at width 12
// counts 3 characters, not its 9 bytes, so it gets 9 spaces of padding.
std::string cell(const std::string& text, size_t width) {
  // width in characters as a terminal shows them: count UTF-8 lead bytes
  size_t shown = 0;
  for (unsigned char ch : text) shown += (ch & 0xC0) != 0x80;
  return text + std::string(shown < width ? width - shown : 0, ' ') + "  ";
}

// A negative slot or I/O base means it is not known, and it shows as "-" in the summary table.
std::string slot_text(const BoardOutcome& o) { return o.slot < 0 ? "-" : std::to_string(o.slot); }
std::string base_text(const BoardOutcome& o) { return o.io_base < 0 ? "-" : hex(o.io_base); }

constexpr int kInterruptStatus = 128 + 2;  // ended by SIGINT

// What the program runs with: the recording driver, the replay driver, or
// neither.
Environment environment(const Context& c, Job& job) {
  // Record and Replay also set job.recording, which run_job and summarize read later. Check leaves
  // it empty, so no recording line is printed.
  switch (c.mode) {
    case Mode::Check: return unrecorded_environment();
    case Mode::Record:
      job.recording = recording_path(c.recordings, job.name);
      return recording_environment(job.recording);
    case Mode::Replay: job.recording = recording_path(c.recordings, job.name); return replay_environment(job.recording);
  }
  return {};
}

}  // namespace

// The formatted text must fit in 64 bytes with its terminator. The 19-character stamp that run_job
// asks for fits.
std::string local_time(std::time_t t, const char* format) {
  char text[64];
  std::strftime(text, sizeof text, format, std::localtime(&t));
  return text;
}

// Only Abnormal is written in capitals in the summary's result column.
const char* result_text(verdict::Result r) {
  switch (r) {
    case verdict::Result::Normal: return "normal";
    case verdict::Result::Abnormal: return "ABNORMAL";
    case verdict::Result::Info: return "info";
  }
  return "";
}

// The summary record keeps the UTF-8 text; only the console copy is converted.
void say(Context& c, const std::string& text) {
  c.summary += text;
  write_console(utf8_to_console(text));
}

// The heading lists only the boards this job judges; a seen board with an empty model belongs to
// another program and is skipped. For example, seen slots 2 and 5 with models "" and "VX-424B"
// give ": slot 5 (VX-424B)". The output is then read into per-board outcomes, and these are folded
// into the job's outcome.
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
  // The stamp is taken before the program starts, so it marks the start of the run.
  job.timestamp = local_time(std::time(nullptr), "%Y-%m-%dT%H:%M:%S");
  job.ran = true;
  job.run = run_program({job.path}, c.deadline, job.trace, environment(c, job));
  // A missing recording is noted only in Record mode. summarize then names it instead of offering
  // a replay.
  if (c.mode == Mode::Record) job.recording_missing = !recording_written(job.recording);
  // a replay raises the interrupt where the recorded run took it: the
  // deadline's, or that of a run stopped by Ctrl-C (a departure, 97 or 98,
  // stays one)
  if (c.mode == Mode::Replay && job.run.status == kInterruptStatus && !job.run.deadline && !job.run.interrupted) {
    job.run.deadline = job.recorded_stop == "deadline";
    job.run.interrupted = job.recorded_stop == "interrupted";
  }
  const std::string out = console_to_utf8(job.run.out);
  c.transcript += out;
  // The parsed problems are copied, so run_job can add its own without changing job.report.
  job.report = verdict::read_output(out);
  job.problems = job.report.problems;

  // Judged by how the program ended: one that came to its normal end was
  // not stopped, however close to the deadline or Ctrl-C it got there.
  const bool finished = job.run.status == kNormalEnd;
  // Examples: status 255 with the deadline flag set is finished and not stopped, and no problem is
  // added. Status 130 with interrupted set is stopped but not deadline. Status 1 with no flag is
  // neither, so the status problem below is added.
  const bool deadline = job.run.deadline && !finished;
  const bool stopped = !finished && (job.run.deadline || job.run.interrupted);
  const std::string step = verdict::last_step(out);
  if (!stopped && !finished)
    job.problems.push_back("the program ended with status " + std::to_string(job.run.status) +
                           ", not through its normal end");
  // A stop becomes a job problem only when no board was reported; otherwise it is put on the last
  // board below.
  if (stopped && job.report.boards.empty())
    job.problems.push_back(std::string(deadline ? "stopped at its deadline" : "interrupted") +
                           (step.empty() ? "" : " in: " + step));

  for (size_t k = 0; k < job.report.boards.size(); ++k) {
    verdict::Board& b = job.report.boards[k];
    // Board numbers count from 1 as printed. A number of 0 or below wraps to a huge size_t and
    // fails the bounds test, so it takes the else branch, like a board beyond the seen list.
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
      // When the output gives no model, the first model the program lists is used. The model is
      // empty when the job has no program or the program lists none.
      o.model = b.model.empty() ? std::string(split_models(job.program ? job.program->models : "").empty()
                                                  ? ""
                                                  : split_models(job.program->models)[0])
                                : b.model;
    }
    o.switch_set = b.switch_set;
    o.checks = b.checks;
    // b.begin and b.end are byte offsets into `out` set by the reader, so the board's part of the
    // transcript is cut out directly.
    o.transcript = out.substr(b.begin, b.end - b.begin);
    // board_code is 0 unless a check is Abnormal, so Info checks never fail a board.
    o.outcome = verdict::board_code(b) == 0 ? Outcome::Pass : Outcome::Fail;
    const bool last = k + 1 == job.report.boards.size();
    // Only the last reported board was in progress when the run stopped. At the deadline it gets
    // an Abnormal check and fails. After Ctrl-C a failed board stays failed, and a passing one
    // becomes not checked.
    if (last && stopped) {
      if (deadline) {
        o.checks.push_back(
            {"finished before the deadline", "step", "stopped in: " + step, "finished", verdict::Result::Abnormal});
        o.outcome = Outcome::Fail;
      } else {
        // what was judged stands
        o.outcome = o.outcome == Outcome::Fail ? Outcome::Fail : Outcome::NotChecked;
        o.not_checked = "interrupted in: " + step;
      }
    }
    job.boards.push_back(std::move(o));
  }
  // boards the program never reached
  if (job.by_slot) {
    // The count of reported boards is taken as how far the program got down the seen list. For
    // example, with 3 seen and 1 reported, positions 1 and 2 become not checked.
    for (size_t i = job.report.boards.size(); i < job.seen.size(); ++i) {
      if (job.model[i].empty()) continue;
      BoardOutcome o;
      o.slot = job.seen[i].slot;
      o.io_base = job.seen[i].io_base;
      o.label = label_of(c, o.slot);
      o.model = job.model[i];
      o.note = job.notes[i];
      o.outcome = Outcome::NotChecked;
      o.not_checked = "not reached by " + job.name;
      job.boards.push_back(std::move(o));
    }
  }
  // Any problem, or no board at all, makes the job not checked whatever its boards said, even over
  // Fail.
  job.outcome = Outcome::Pass;
  for (const BoardOutcome& o : job.boards) job.outcome = worse(job.outcome, o.outcome);
  if (!job.problems.empty() || job.boards.empty()) job.outcome = Outcome::NotChecked;
  // an abnormal check before Ctrl-C still fails
  if (stopped && !deadline && job.outcome == Outcome::Pass) job.outcome = Outcome::NotChecked;
}

// Each board the job would judge gets `why` as its not-checked text. Because the outcome is
// NotChecked, tally counts the program as not checked whether or not it ran.
void not_run(const Context& c, Job& job, const std::string& why) {
  job.outcome = Outcome::NotChecked;
  job.problems = {why};  // for the records, also of a program with no board of its own to list
  for (size_t i = 0; i < job.seen.size(); ++i) {
    if (job.model[i].empty()) continue;
    job.boards.push_back(BoardOutcome{.slot = job.seen[i].slot,
                                      .io_base = job.seen[i].io_base,
                                      .model = job.model[i],
                                      .label = label_of(c, job.seen[i].slot),
                                      .note = job.notes[i],
                                      .outcome = Outcome::NotChecked,
                                      .not_checked = why});
  }
}

// The whole block is built in one string and passed to say, so the console and the summary get the
// same text. snprintf cuts the 160-byte head if the name is long.
void summarize(Context& c, const Job& job) {
  char head[160];
  std::snprintf(head, sizeof head, "\n---- %s: %s (%.1f s)\n", job.name.c_str(), outcome_text(job.outcome),
                job.run.seconds);
  std::string s = head;
  bool rows = false;
  // The table header appears only if some board has a check row. Boards without checks show only
  // in the not-checked lines.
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
  if (c.trace_per_program && !job.trace.empty()) s += "trace: " + job.trace + "\n";
  // a recording never changes the verdict; one not written is named
  if (job.recording_missing) {
    s += "recording not written: " + job.recording + "\n";
  } else if (!job.recording.empty() && job.outcome != Outcome::Pass) {
    s += "recording: " + job.recording + "\nreplay: " + replay_command(job.recording) + "\n";
  }
  say(c, s);
}

void tally(Context& c, const std::string& target, const std::vector<Job>& jobs, Outcome outcome,
           const std::string& stopped_by) {
  // The counts are indexed by each Outcome's value, read by the printf below as passed, failed,
  // not checked, so Pass, Fail and NotChecked must be 0, 1 and 2.
  int programs[3] = {0, 0, 0}, boards[3] = {0, 0, 0};
  const auto at = [](Outcome o) { return static_cast<size_t>(o); };
  for (const Job& job : jobs) {
    // A program that never ran counts as not checked, whatever its outcome says.
    ++programs[at(job.ran ? job.outcome : Outcome::NotChecked)];
    for (const BoardOutcome& o : job.boards) ++boards[at(o.outcome)];
  }
  // Boards that no program checks add to the not-checked boards but not to any program.
  boards[at(Outcome::NotChecked)] += static_cast<int>(c.unserved.size());
  // A stop outranks the outcome: a run stopped by Ctrl-C reads INTERRUPTED even if every board
  // passed.
  const std::string verdict = !stopped_by.empty()        ? "INTERRUPTED: the run was stopped by " + stopped_by
                              : outcome == Outcome::Pass ? "PASS"
                              : outcome == Outcome::Fail ? "FAIL"
                                                         : "ERROR";
  char text[256];
  std::snprintf(text, sizeof text,
                "; programs: %d passed, %d failed, %d not checked; boards: %d passed, %d failed, %d not checked\n",
                programs[0], programs[1], programs[2], boards[0], boards[1], boards[2]);
  say(c, "\n==== " + target + ": " + verdict + text);
}

}  // namespace daq_check
