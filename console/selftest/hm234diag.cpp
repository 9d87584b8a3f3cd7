// hm234diag: self-test of the HM-234 and the VX-422, told apart by registers 0x0C and 0x0B.
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::byte_map;

// The frame's titles. In this row, bit 3 is expected set, so every expected value holds 0x08. For
// example, 0x8B is 0x83 with bit 3, and the flag clear writes 0xAC.
constexpr char kTitles[] =
    "HM-234/VX-422B 動作確認プログラムV1.4\n"
    "HMボードメモリカウント対応版\n";

// clang-format off
constexpr Program kRow{
    .frame = {
        .titles         = kTitles,
        .not_found_name = "HM-234",
        .count_name     = nullptr,
        .device_code    = 0x108,
        .board_id       = kBoardId,
        .expected_id    = 0x0F,
        .board_switch   = kBoardSwitch,
        .twin           = {.test = TwinTest::ReadWrite, .hm = "HM-234", .vx = "VX-422"},
    },
    .member = {
        .layout     = &kByte,
        .clocks     = &k10MHz,
        .bit3       = Bit3::Set,
        .expected   = {.manual = 0x8B, .read = 0x8A, .full = 0xAD, .full_mask = 0x0FF, .flag_clear = 0x0AC, .cleared = 0x01},
        .memory     = MemoryCount::FourBytes,
        .clock_test = {.between_check = 0x8A, .reset_between = true},
        .full       = {.order    = {Channel, Divider, Start},
                       .channels = one(0x0F),
                       .divider  = paired(0x80, 0x0C, 0x01, 0x00)},
        .optional   = {.line_break_before_hm_wait = true},
    },
};
// clang-format on

}  // namespace

// The full sampling has no ClockSelect step, so the clock test's second clock paces it: 8.192 MHz
// / (0x0C80 = 3200 × 1) = 2560 Hz. The memory count is read as four bytes, lowest first, and only
// on the HM model.
int main(int, char** argv) { selftest::run_program<kRow>(argv); }
