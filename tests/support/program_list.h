// The suite's programs as console/programs.txt lists them: the tests that
// run every program take their programs from here, and a test's table of
// expectations per program checks that the list has no program without a
// row in it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct ListedProgram {
  std::string family;  // sampling, selftest, dx510, panel
  std::string name;
  int device_code;                  // -1: none
  std::vector<std::string> models;  // the models it checks
  std::vector<std::string> boards;  // of its default bench, from slot 0 up
  std::string keys;                 // what takes it from its start to its end on its default bench
};

inline const std::vector<ListedProgram>& listed_programs() {
  static const std::vector<ListedProgram> programs = {
#include "program_rows.inc"
  };
  return programs;
}

// The programs of the given families, in the list's order.
inline std::vector<ListedProgram> listed_programs(std::initializer_list<std::string_view> families) {
  std::vector<ListedProgram> out;
  for (const ListedProgram& p : listed_programs()) {
    for (const std::string_view family : families) {
      if (p.family == family) out.push_back(p);
    }
  }
  return out;
}

// The console programs: the sampling checks, the self-tests and dx510diag.
inline std::vector<ListedProgram> console_programs() { return listed_programs({"sampling", "selftest", "dx510"}); }

// The programs of the families that a table with rows for `names` misses,
// as a list for a failure message ("" when none is missing). Use:
//   EXPECT_EQ(without_row({"selftest"}, names_of(kRows)), "");
inline std::string without_row(std::initializer_list<std::string_view> families,
                               const std::vector<std::string>& names) {
  std::string missing;
  for (const ListedProgram& p : listed_programs(families)) {
    bool found = false;
    for (const std::string& n : names) found = found || n == p.name;
    if (!found) missing += (missing.empty() ? "" : " ") + p.name;
  }
  return missing;
}

// The names of a table's rows, from a field that holds the program's name.
template <class Rows, class Field>
std::vector<std::string> names_of(const Rows& rows, Field field) {
  std::vector<std::string> names;
  for (const auto& row : rows) names.emplace_back(row.*field);
  return names;
}

}  // namespace testing_support
