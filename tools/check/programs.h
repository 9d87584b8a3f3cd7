// The suite's programs as console/programs.txt lists them, and the models
// the checking ones (self-tests, dx510diag) name.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace daq_check {

struct Program {
  std::string_view family, name;
  int code;                 // device code; -1: none
  std::string_view models;  // comma-separated; a self-test that names two tells them apart
};

std::span<const Program> all_programs();
std::vector<std::string> split_models(std::string_view models);
bool checked_family(const Program& p);  // a self-test or dx510diag
const Program* find_program(std::string_view name);
std::string checked_programs();                              // their names, for the usage error
bool known_model(std::string_view model);                    // a model some program checks
std::string joined(const std::vector<std::string>& models);  // "A or B"

}  // namespace daq_check
