// hm232diag: self-test of the HM-232 and the VX-420, told apart by registers 0x0C and 0x0B.
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::byte_map;

// The frame's titles. In this row, status bit 3 is tolerated. Each status check drops it, so the
// expected values leave it out. Once bit 3 has been seen, it turns the flag clear 0xA4 into 0xAC.
constexpr char kTitles[] =
    "HM-232/VX-420 動作確認プログラムV1.4\n"
    "HMボードメモリカウント対応版\n";

// clang-format off
constexpr Program kRow{
    .frame = {
        .titles         = kTitles,
        .not_found_name = "HM-232",
        .count_name     = nullptr,
        .device_code    = 0x107,
        .board_id       = kBoardId,
        .expected_id    = 0x0E,
        .board_switch   = kBoardSwitch,
        .twin           = {.test = TwinTest::ReadWrite, .hm = "HM-232", .vx = "VX-420"},
    },
    .member = {
        .layout     = &kByte,
        .clocks     = &k10MHz,
        .bit3       = Bit3::Tolerated,
        .expected   = {.manual = 0x83, .read = 0x82, .full = 0xA5, .full_mask = 0x0FF, .flag_clear = 0x0A4, .cleared = 0x01},
        .memory     = MemoryCount::FourBytes,
        .clock_test = {.between_check = 0x82, .reset_between = true},
        .full       = {.order    = {Channel, Divider, Start},
                       .channels = one(0x0F),
                       .divider  = paired(0x00, 0x05, 0x01, 0x00)},
        .optional   = {.line_break_before_hm_wait = true},
    },
};
// clang-format on

}  // namespace

// run_program first checks at compile time that the row's registers belong to the byte layout. The
// full sampling has no ClockSelect step, so the clock test's second clock paces it: 8.192 MHz /
// (0x0500 = 1280 × 1) = 6400 Hz.
int main(int, char** argv) { selftest::run_program<kRow>(argv); }
