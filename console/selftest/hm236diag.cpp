// hm236diag: self-test of the HM-236 and the VX-428, told apart by register 0x0E.
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::byte_map;

// The frame's titles. This row writes the channel register twice (0x00, 0x00) for the manual
// sampling and the clock test. It takes none of the optional steps.
constexpr char kTitles[] =
    "HM-236/VX-428 動作確認プログラムV1.4\n"
    "HMボードメモリカウント対応版\n";

// clang-format off
constexpr Program kRow{
    .frame = {
        .titles         = kTitles,
        .not_found_name = "VX-428",
        .count_name     = nullptr,
        .device_code    = 0x10C,
        .board_id       = kBoardId,
        .expected_id    = 0x13,
        .board_switch   = kBoardSwitch,
        .twin           = {.test = TwinTest::Inverting, .hm = "HM-236", .vx = "VX-428"},
    },
    .member = {
        .layout     = &kByte,
        .clocks     = &k10MHz,
        .bit3       = Bit3::Clear,
        .expected   = {.manual = 0x83, .read = 0x82, .full = 0xA5, .full_mask = 0x0FF, .flag_clear = 0x0A4, .cleared = 0x01},
        .memory     = MemoryCount::FourBytes,
        .channel    = two(0x00, 0x00),
        .clock_test = {.between_check = 0x82, .reset_between = true},
        .full       = {.order    = {ResetRead, Channel, ClockSelect, Other, Divider, Start},
                       .channels = two(0x1F, 0x00),
                       .other    = wr(kRegister0D, 0x00),
                       .divider  = paired(0x80, 0x0C, 0x01, 0x00)},
    },
};
// clang-format on

}  // namespace

// The full sampling first does a reset read. It then writes the channel pair 0x1F then 0x00,
// reselects the base clock and writes register 0x0D ← 0x00. Last comes the divider: 10 MHz /
// (0x0C80 = 3200 × 1) = 3125 Hz.
int main(int, char** argv) { selftest::run_program<kRow>(argv); }
