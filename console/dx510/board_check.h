// The check of one DX-510 board: five status tests around a reset, a short
// sampling run, an end-flag clear and a FIFO clear, then the FIFO half-full
// count, whose number of samplings is compared with the board's counter.
#pragma once

#include <cstdint>
#include <span>

#include "registers.h"

namespace dx510 {

// The set-ups are rows of register accesses, each checked for its direction
// when it compiles (regs::wr, regs::rd); a read's value is not used.
using regs::Access;

struct StatusTest {
  uint8_t expected;
  uint8_t mask;
  const char* name;
};

// A set-up and the status test that follows it.
struct Step {
  std::span<const Access> setup;
  StatusTest test;
};

struct Check {
  std::span<const Step> steps;
  std::span<const Access> count_setup;  // before the half-full count
  std::span<const Access> pass;         // the writes of every pass, each a sampling
  int32_t passes;                       // at most this many passes
};

extern const Check kBoardCheck;

// The stages of one board, after the frame's board number switch line.
void check_board(const Check& check);

}  // namespace dx510
