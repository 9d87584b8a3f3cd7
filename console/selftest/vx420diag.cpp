// vx420diag: self-test of the VX-420 (no title).
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::byte_map;

// clang-format off
constexpr Program kRow{
    .frame = {
        .titles         = nullptr,
        .not_found_name = "VX-420",
        .count_name     = "VX-420",
        .device_code    = 0x107,
        .board_id       = kBoardId,
        .expected_id    = 0x0E,
        .board_switch   = kBoardSwitch,
    },
    .member = {
        .layout     = &kByte,
        .clocks     = &k10MHz,
        .bit3       = Bit3::Set,
        .expected   = {.manual = 0x8B, .read = 0x8A, .full = 0xAD, .full_mask = 0x0FF, .flag_clear = 0x0AC, .cleared = 0x01},
        .clock_test = {.between_check = kNone, .reset_between = false},
        .full       = {.order    = {Channel, Divider, Start},
                       .channels = one(0x0F),
                       .divider  = paired(0x00, 0x05, 0x01, 0x00)},
    },
};
// clang-format on

}  // namespace

// This row gives no titles. With between_check kNone and reset_between false, the clock test's
// second run follows the first with no status check and no reset read. Bit 3 is expected set
// (0x8B, 0x8A, 0xAD). The full sampling paces on the second clock at 8.192 MHz / 1280 = 6400 Hz.
int main(int, char** argv) { selftest::run_program<kRow>(argv); }
