// The records of a run: a JUnit XML report (--junit FILE) and the run's
// folder with transcript, summary and JUnit report beside a history.csv
// that every run adds its rows to (--log DIR).
#pragma once

#include <string>
#include <vector>

#include "plan.h"
#include "runner.h"

namespace daq_check {

struct Records {
  std::string junit;       // --junit FILE; empty: none
  std::string log_dir;     // --log DIR; empty: none
  std::string run_folder;  // made by prepare_records under log_dir
  std::string history;     // the history file the rows go to (see docs/station.md)
  std::string note;        // why the rows go to another history file than DIR/history.csv; empty: they do not
};

// A file the run reads or writes, and what it is to the user.
struct Named {
  std::string what;  // "the station file"
  std::string path;
};

// Before any program runs: no record would be written over one of the
// `inputs`, over another record or over another of the files the run writes
// (`written`, e.g. the programs' traces); each can be written; the history
// file is chosen and the run's folder made. On failure `error` says which
// file and why, and nothing is left behind.
bool prepare_records(Records& r, std::vector<Named> inputs, std::vector<Named> written, std::string& error);

// When the run is over. Names on standard error every record not written.
bool write_records(const Records& r, const Context& c, const std::vector<Job>& jobs);

// The report and the history's rows and header.
std::string junit(const std::vector<Job>& jobs);
std::string csv_head();
std::string csv_rows(const std::string& started, const std::vector<Job>& jobs, const std::vector<Unserved>& unserved);

}  // namespace daq_check
