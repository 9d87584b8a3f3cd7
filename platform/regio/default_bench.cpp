// The bench with no bench file: every program finds healthy boards, from
// slot 0 up, as the list of the programs (console/programs.txt) gives them:
// two of its own model, or one of each model of a twin-model self-test's
// pair, the HM model first. Only the names come from the list, no register
// of the programs.
#include <iterator>

#include "bench.h"

namespace regio {

namespace {

struct DefaultRow {
  std::string_view program;
  std::string_view boards[kSlots];  // from slot 0 up; empty: no board
};

constexpr DefaultRow kDefaults[] = {
#include "default_boards.inc"
};

}  // namespace

BenchSetup default_bench(std::string_view program) {
  BenchSetup bench;
  for (const DefaultRow& row : kDefaults) {
    if (row.program != program) continue;
    for (size_t slot = 0; slot < std::size(row.boards); ++slot) {
      if (!row.boards[slot].empty()) bench.slots[slot].model = find_model(row.boards[slot]);
    }
  }
  return bench;
}

}  // namespace regio
