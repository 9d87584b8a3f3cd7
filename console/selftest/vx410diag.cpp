// vx410diag: self-test of the VX-410.
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::vx410_map;

// The frame's titles. The full sampling writes channels 0 to 3, since list(4, 1) makes entry i
// equal to i × 1. It enables the trigger after the divider, which paces at 40 MHz / 0x28 = 1 MHz.
constexpr char kTitles[] = "VX-410 動作確認プログラムV1.3\n";

// clang-format off
constexpr Program kRow{
    .frame = {
        .titles         = kTitles,
        .not_found_name = "VX-410",
        .count_name     = "VX-410",
        .device_code    = 0x10D,
        .board_id       = kBoardId,
        .expected_id    = 0x16,
        .board_switch   = kBoardSwitch,
        .id_match       = kIdMatchEquals,
    },
    .member = {
        .layout     = &kVx410,
        .clocks     = &k40MHz,
        .bit3       = Bit3::Clear,
        .expected   = {.manual = 0x83, .read = 0x82, .full = 0xB5, .full_mask = 0x5FF, .flag_clear = 0x2A4, .cleared = 0x11},
        .clock_test = {.between_check = 0x82, .reset_between = true},
        .full       = {.order    = {Channel, ClockSelect, Divider, Other, Start},
                       .channels = list(4, 1),
                       .other    = wr(kTriggerControl, kTriggerEnable),
                       .divider  = count32(0x0028, 0x0000)},
        .optional   = {.trigger_each_clock_count = true,
                       .trigger_disable_check    = true,
                       .counter_test             = true},
    },
};
// clang-format on

}  // namespace

// The optional steps enable the trigger before each clock count and check for status 0x01 after
// disabling it. They end with the counted run of 100 samples at 40 MHz / 0x40 = 625 kHz. The
// VX-410 layout widens the checks' mask to 0x07FF.
int main(int, char** argv) { selftest::run_program<kRow>(argv); }
