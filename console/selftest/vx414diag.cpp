// vx414diag: self-test of the VX-414.
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::word_map;

// The frame's titles. This row has no board switch register. Its sampling-stop option stops
// sampling and waits 500 ms before the manual sampling read, and waits 500 ms again before the
// flag clear.
constexpr char kTitles[] = "VX-414 動作確認プログラムV1.3\n";

// clang-format off
constexpr Program kRow{
    .frame = {
        .titles         = kTitles,
        .not_found_name = "VX-414",
        .count_name     = "VX-414",
        .device_code    = 0x104,
        .board_id       = kBoardId,
        .expected_id    = 0x0B,
        .board_switch   = kNoSwitch,
        .id_mismatch    = kIdMismatchNoEquals,
    },
    .member = {
        .layout     = &kWord,
        .clocks     = &k10MHz,
        .bit3       = Bit3::Clear,
        .expected   = {.manual = 0x83, .read = 0x82, .full = 0xA7, .full_mask = 0x0FF, .flag_clear = 0x0A4, .cleared = 0x01},
        .clock_test = {.between_check = 0x82, .reset_between = true},
        .full       = {.order    = {Channel, ClockSelect, Divider, Start},
                       .channels = list(48, 0x101),
                       .divider  = paired(0xC0, 0x12, 0x01, 0x00)},
        .optional   = {.sampling_stop_and_500ms = true},
    },
};
// clang-format on

}  // namespace

// The full sampling writes the channel register 48 times, i × 0x101 from 0x0000 up to 0x2F2F. It
// then paces on the reselected base clock at 10 MHz / (0x12C0 = 4800 × 1) ≈ 2083 Hz.
int main(int, char** argv) { selftest::run_program<kRow>(argv); }
