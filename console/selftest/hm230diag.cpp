// hm230diag: self-test of the HM-230 (both memory versions) and the VX-426.
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::word_map;

// The adjacent literals join into one string of three newline-ended lines. That string is the
// row's titles.
constexpr char kTitles[] =
    "HM-230/VX-426 動作確認プログラムV1.5\n"
    "HMボードメモリカウント対応版\n"
    "HM-230-8MW/16MW両バージョン対応版\n";

// clang-format off
constexpr Program kRow{
    .frame = {
        .titles         = kTitles,
        .not_found_name = "HM-230",
        .count_name     = nullptr,
        .device_code    = 0x202,
        .board_id       = kBoardId,
        .expected_id    = 0x15,
        .board_switch   = kBoardSwitch,
        .twin           = {.test = TwinTest::WriteBack, .hm = "HM-230-8MW", .hm_16mw = "HM-230-16MW", .vx = "VX-426"},
    },
    .member = {
        .layout     = &kWord,
        .clocks     = &k40MHz,
        .bit3       = Bit3::Clear,
        .expected   = {.manual = 0x83, .read = 0x82, .full = 0xA5, .full_mask = 0x0FF, .flag_clear = 0x0A4, .cleared = 0x01},
        .memory     = MemoryCount::TwoWords,
        .clock_test = {.between_check = kNone, .reset_between = true},
        .full       = {.order    = {Channel, ClockSelect, Divider, Start},
                       .channels = one(0x0007),
                       .divider  = count32(0x02A8, 0x0000)},
        .optional   = {.reset_before_clock_test   = true,
                       .line_break_before_hm_wait = true,
                       .large_memory_notice       = true},
    },
};
// clang-format on

}  // namespace

// main ignores argc and passes only argv. Falling off the end of main returns 0, so the process
// status is 0 whenever run_program returns.
int main(int, char** argv) { selftest::run_program<kRow>(argv); }
