// What the daq_check tests share: daq_check started on a bench of its own,
// the rows of a bench file, a file read whole, lines looked for in order.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace check_fixture {

inline const std::string kDxBoard = "[[board]]\nslot = 0\nmodel = \"DX-510\"\n";

// daq_check with its arguments, on the bench file given (none: the programs'
// default benches), untraced.
inline testing_support::Launch check(std::vector<std::string> args, std::optional<std::string> bench = kDxBoard) {
  return testing_support::Launch{
      .program = "daq_check", .args = std::move(args), .bench = std::move(bench), .trace = false};
}

// One [[board]] of a bench file, with more keys after it.
inline std::string board(int slot, const char* model, const std::string& rest = "") {
  return "[[board]]\nslot = " + std::to_string(slot) + "\nmodel = \"" + model + "\"\n" + rest;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines, in this order, in the text.
inline void expect_in_order(const std::string& text, const std::vector<std::string>& lines, const std::string& what) {
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << what << ": no \"" << line << "\" in order in\n" << text;
    at = found + line.size();
  }
}

}  // namespace check_fixture
