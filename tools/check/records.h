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
};

// Before any program runs: the records can be written, and the run's folder
// is made. On failure `error` says which file and why.
bool prepare_records(Records& r, std::string& error);

// When the run is over. Names on standard error every record not written.
bool write_records(const Records& r, const Context& c, const std::vector<Job>& jobs);

// Writes (or appends) a file and says whether every byte reached it; names
// on standard error a file not written.
bool write_file(const std::string& path, const std::string& text, bool append = false);

// The report and the history's rows and header.
std::string junit(const std::vector<Job>& jobs);
std::string csv_head();
std::string csv_rows(const std::string& started, const std::vector<Job>& jobs);

}  // namespace daq_check
