/*
 * Checks one DX-510 board in two stages. Each step replays its row of register accesses through
 * frame::access, then masks the low status byte and compares it with the step's expected value,
 * printing the step name, the value in hex and the verdict. The half-full count then replays a
 * set-up and runs one sampling per pass until the status leaves below-half or the pass limit runs
 * out, and checks the pass count against the board's counter.
 */
#include "board_check.h"

#include "frame.h"

namespace dx510 {

namespace {

using namespace regs::dx510_map;
using regs::rd;
using regs::wr;

// clang-format off
constexpr Access kFirstSampling[] = {
    wr(kBoardId, 1), wr(kCount0C, 0x10), wr(kCount0C, 0), wr(kSamplingControl, 0x80), wr(kSamplingStart, 1),
    rd(kSamplingControl), rd(kSamplingControl)};
constexpr Access kSecondSampling[] = {
    rd(kBoardId),
    wr(kBoardId, 1), wr(kCount0C, 0x10), wr(kCount0C, 0), wr(kCounter, 5), wr(kCounter, 0),
    wr(kSamplingControl, 0x80), wr(kSamplingStart, 3)};
// Clearing the end flags takes 0xC0 off the 0xC7 seen after the second sampling, which leaves the
// expected 0x07.
constexpr Access kEndFlagClear[] = {wr(kStatusClear, 0xC0)};
constexpr Access kFifoClear[] = {wr(kStatusClear, 1)};

constexpr Step kSteps[] = {
//  set-up          expected mask  name
    {{},             {0x06,   0xFF, "リセット時のステータス"}},
    {kFirstSampling, {0x47,   0xFF, "サンプリングスタート時のステータス"}},
    {kSecondSampling,{0xC7,   0xFF, "サンプリング終了時のステータス"}},
    {kEndFlagClear,  {0x07,   0xFF, "終了フラグクリア時のステータス"}},
    {kFifoClear,     {0x06,   0xFF, "ＦＩＦＯクリア時のステータス"}},
};

constexpr Access kCountSetup[] = {
    rd(kBoardId),
    wr(kBoardId, 1), wr(kCount0C, 0xFFFF), wr(kCount0C, 0xFFFF), wr(kCounter, 0xFFFF), wr(kCounter, 0xFFFF),
    wr(kSamplingControl, 0x80), wr(kSamplingStart, 3)};
constexpr Access kCountPass[] = {
    wr(kSamplingControl, 0), wr(kSamplingStart, 0), wr(kSamplingControl, 0x80), wr(kSamplingStart, 3)};
// clang-format on

void run(std::span<const Access> setup) {
  for (const Access& a : setup) frame::access(a);
}

uint32_t status_value() { return static_cast<uint32_t>(frame::read(kStatus)) & 0xFF; }

void status_test(const StatusTest& test) {
  const uint32_t s = status_value();
  frame::out("%s(%02xH)は", test.name, s);
  frame::out("%s", (s & test.mask) == test.expected ? "正常です。\n" : "異常です。\n");
}

// The counter preset 0xFFFF counts the samplings down, one more than the
// sampling count (the set-up's own sampling).
void counter_check(int32_t sampling_count) {
  frame::out("FIFO HALF = (%d)です。\n", sampling_count);
  const int32_t counter = frame::read(kCounter) & 0xFFFF;
  frame::out("ｶｳﾝﾀ値(%d)を確認します。\n", sampling_count);
  // For example, a counter read of 0xFFF0 gives 65535 - 65520 - 1 = 14 samplings.
  const int32_t expected = 0xFFFF - counter - 1;
  if (sampling_count == expected) {
    frame::out("ｶｳﾝﾀ値は (%d) 正常です。\n", expected);
  } else {
    // expected, then what was found
    frame::out("ｶｳﾝﾀ値は (%d) 異常です。(%d) \n", expected, sampling_count);
  }
}

// Samplings until the status shows half full; no message when it never does.
void half_full_count(const Check& check) {
  int32_t sampling_count = 0;
  run(check.count_setup);
  for (int32_t pass = 0; pass < check.passes; ++pass) {
    // Half full means the below-half bit 0x02 is clear; the count is checked before this pass's
    // sampling, and that sampling still runs before the loop ends.
    const bool half_full = (status_value() & regs::status::kBelowHalf) == 0;
    if (half_full) counter_check(sampling_count);
    run(check.pass);
    ++sampling_count;
    if (half_full) break;
  }
}

}  // namespace

// At most 0x8000 + 1 = 32769 passes; a board that never reaches half full ends the count without a
// message.
const Check kBoardCheck{kSteps, kCountSetup, kCountPass, 0x8000 + 1};

void check_board(const Check& check) {
  // No reset comes between steps: each step's expected status follows from the rows run before it.
  for (const Step& step : check.steps) {
    run(step.setup);
    status_test(step.test);
  }
  half_full_count(check);
}

}  // namespace dx510
