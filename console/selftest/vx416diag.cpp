// vx416diag: self-test of the VX-416.
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::byte_map;

// The frame's titles. This row has no memory count form, so memory_count_report returns at once
// and the memory reports print nothing.
constexpr char kTitles[] = "VX-416 動作確認プログラムV1.3\n";

// clang-format off
constexpr Program kRow{
    .frame = {
        .titles         = kTitles,
        .not_found_name = "VX-416",
        .count_name     = "VX-416",
        .device_code    = 0x110,
        .board_id       = kBoardId,
        .expected_id    = 0x2A,
        .board_switch   = kBoardSwitch,
    },
    .member = {
        .layout     = &kByte,
        .clocks     = &k10MHz,
        .bit3       = Bit3::Clear,
        .expected   = {.manual = 0x83, .read = 0x82, .full = 0xA5, .full_mask = 0x0FF, .flag_clear = 0x0A4, .cleared = 0x01},
        .clock_test = {.between_check = 0x82, .reset_between = true},
        .full       = {.order    = {Channel, Divider, Start},
                       .channels = one(0x07),
                       .divider  = paired(0x41, 0x01, 0x01, 0x00)},
    },
};
// clang-format on

}  // namespace

// With no ClockSelect step, the clock test's second clock paces the full sampling: 8.192 MHz /
// (0x0141 = 321 × 1) ≈ 25.5 kHz, with channel value 0x07.
int main(int, char** argv) { selftest::run_program<kRow>(argv); }
