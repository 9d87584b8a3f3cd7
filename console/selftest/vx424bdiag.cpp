// vx424bdiag: self-test of the VX-424B.
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::byte_map;

// The frame's titles. The register02 option writes 0x01 to register 0x02 after the channel writes
// of the manual sampling, the clock test set-up and each clock count. The full sampling makes the
// same write through its Other step.
constexpr char kTitles[] = "VX-424B 動作確認プログラムV1.3\n";

// clang-format off
constexpr Program kRow{
    .frame = {
        .titles         = kTitles,
        .not_found_name = "VX-424B",
        .count_name     = "VX-424B",
        .device_code    = 0x10A,
        .board_id       = kBoardId,
        .expected_id    = 0x11,
        .board_switch   = kBoardSwitch,
    },
    .member = {
        .layout     = &kByte,
        .clocks     = &k10MHz,
        .bit3       = Bit3::Set,
        .expected   = {.manual = 0x8B, .read = 0x8A, .full = 0xAD, .full_mask = 0x0FF, .flag_clear = 0x0AC, .cleared = 0x01},
        .clock_test = {.between_check = 0x8A, .reset_between = true},
        .full       = {.order    = {Channel, Other, Divider, Start},
                       .channels = one(0x1F),
                       .other    = wr(kRegister02, 0x01),
                       .divider  = paired(0x40, 0x06, 0x01, 0x00)},
        .optional   = {.register02 = true},
    },
};
// clang-format on

}  // namespace

// With no ClockSelect step, the clock test's second clock paces the full sampling: 8.192 MHz /
// (0x0640 = 1600 × 1) = 5120 Hz. Bit 3 is expected set, so the check between the clock runs
// expects 0x8A.
int main(int, char** argv) { selftest::run_program<kRow>(argv); }
