// The verdict of a self-test or DX-510 check run, read from the console
// output as the program prints it: every check of every board, normal or
// abnormal, and whether the program could check its boards at all.
//
// The output is read line by line with plain searches: time and memory grow
// with the length of a line and nothing recurses, so a board that prints
// dots for an hour is read like any other.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace verdict {

enum class Result { Normal, Abnormal, Info };

struct Check {
  std::string name;      // in English, e.g. "status at reset"
  std::string label;     // as the program printed it (Japanese), or the line it read
  std::string value;     // what the program found
  std::string expected;  // what it expected; empty where the program does not say
  Result result = Result::Info;
};

struct Board {
  int number = 0;          // as the program counts them, from 1
  std::string model;       // twin-model programs: the model found; else empty
  std::string switch_set;  // the board number switch as printed; empty when the program shows none
  std::vector<Check> checks;
  size_t begin = 0, end = 0;  // the board's part of the output: [begin, end)
};

struct Report {
  std::vector<Board> boards;
  std::vector<std::string> problems;  // why the program could not check its boards
};

// Reads the whole console output of one run (UTF-8 texts).
Report read_output(std::string_view out);

// The step a program was in when it stopped: its last line that says more
// than progress (dots, memory counts while waiting), with the dots at its
// end shortened to three. Empty when it printed nothing.
std::string last_step(std::string_view out);

// Words of board memory an HM model holds; 0 for a model without one.
long long memory_words(std::string_view model);

// 0: every check of every board normal; 1: a check abnormal; 2: the program
// could not check its boards (no board found, a driver error, a board ID
// mismatch, no board checked, or a run that ended early).
int exit_code(const Report& report, int program_status);

// 1 when a check of the board is abnormal, else 0.
int board_code(const Board& board);

}  // namespace verdict
