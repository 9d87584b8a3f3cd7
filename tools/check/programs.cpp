// The suite's programs, from the build's table of console/programs.txt.
#include "programs.h"

namespace daq_check {

namespace {

// Every lookup below scans this table in its order, so find_program returns the first entry of a
// name.
constexpr Program kPrograms[] = {
#include "program_list.inc"
};

}  // namespace

std::span<const Program> all_programs() { return kPrograms; }

// Splits at each comma, untrimmed: "a,b" gives a and b; "a," gives just a, as the empty rest ends
// the loop; an empty text gives none.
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
    // Single spaces between names, none before the first.
    if (checked_family(p)) list += (list.empty() ? "" : " ") + std::string(p.name);
  }
  return list;
}

bool known_model(std::string_view model) {
  for (const Program& p : kPrograms) {
    for (const std::string& m : split_models(p.models)) {
      if (m == model) return true;
    }
  }
  return false;
}

std::string joined(const std::vector<std::string>& models) {
  std::string text;
  // Three models give "A or B or C"; none give an empty text.
  for (const std::string& m : models) text += (text.empty() ? "" : " or ") + m;
  return text;
}

}  // namespace daq_check
