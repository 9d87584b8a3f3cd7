// vx418diag: self-test of the VX-418.
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::word_map;

// The frame's titles. This row uses the word layout with the 40 MHz clock pair, whose 32-bit
// dividers take two word writes each, low word first.
constexpr char kTitles[] = "VX-418 動作確認プログラムV1.3\n";

// clang-format off
constexpr Program kRow{
    .frame = {
        .titles         = kTitles,
        .not_found_name = "VX-418",
        .count_name     = "VX-418",
        .device_code    = 0x201,
        .board_id       = kBoardId,
        .expected_id    = 0x14,
        .board_switch   = kBoardSwitch,
    },
    .member = {
        .layout     = &kWord,
        .clocks     = &k40MHz,
        .bit3       = Bit3::Clear,
        .expected   = {.manual = 0x83, .read = 0x82, .full = 0xA5, .full_mask = 0x0FF, .flag_clear = 0x0A4, .cleared = 0x01},
        .clock_test = {.between_check = 0x82, .reset_between = true},
        .full       = {.order    = {Channel, ClockSelect, Divider, Start},
                       .channels = one(0x000F),
                       .divider  = count32(0x0280, 0x0000)},
    },
};
// clang-format on

}  // namespace

// The full sampling reselects the 40 MHz base clock and divides it by count32(0x0280, 0) = 640.
// That paces at 62.5 kHz, with channel value 0x000F.
int main(int, char** argv) { selftest::run_program<kRow>(argv); }
