// vx428chk: sampling check of the VX-428.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::byte_map;

// Group digits 0 ... 7 pick a group within the board chosen first. The board digit must be below
// the entered XB-300 count, or kRangeMessage is printed. Adjust lines start at channel 16 * (8 *
// board + group): board 2, group 3 gives a = 19, channels 304 ... 319. Every pass samples all 1024
// adjust channels, the size of the scan array.
constexpr char kGroupPrompt[] =
    "\tチャンネル０から１５をサンプリングする時は\"0\"キーを\n"
    "\t１６から３１をサンプリング表示する時は\"1\"キーを\n"
    "\t３２から４７をサンプリング表示する時は\"2\"キーを\n"
    "\t４８から６３をサンプリング表示する時は\"3\"キーを\n"
    "\t６４から７９をサンプリング表示する時は\"4\"キーを\n"
    "\t８０から９５をサンプリング表示する時は\"5\"キーを\n"
    "\t９６から１１１をサンプリング表示する時は\"6\"キーを\n"
    "\t１１２から１２７をサンプリング表示する時は\"7\"キーを\n"
    "\tまたサンプリングを終了する時は\"E/e\"キーを押して下さい。\n";

// clang-format off
constexpr Program kRow{
    .frame = {
        .title       = "VX-428 動作確認プログラムV1.2\n",
        .usage       = "USAGE: vx428chk board_no\n",
        .name        = "VX-428",
        .device_code = 0x10C,
        .board_id    = kBoardId,
        .expected_id = 0x13,
    },
    .profile = {
        .map                = kByteMap,
        .ch                 = 128,
        .expansion_boards   = true,
        .scans              = 20,
        .half_fifo          = 512,
        .blocks             = Blocks::ExactlyF,
        .channels           = Channels::CountTwoBytes,
        .run_divider        = {0x00, 0x80, 0x0C, 0x00},                      // N1 = 32768, N2 = 12: about 25.4 Hz
        .after_clock        = {wr(kRegister0D, 0x00)},
        .start              = {wr(kSamplingControl, kStartPaced)},
        .error_mask         = status::kFull,
        .stop               = wr(kSamplingControl, kStop),
        .end_of_run         = {wr(kSamplingControl, kStop), wr(kFlagClear, status::kNotEmpty)},
        // adjustment mode
        .style              = Style::BoardAndGroup,
        .groups             = 8,
        .group_prompt       = kGroupPrompt,
        .adjust_ch          = 1024,
        .adjust_channels    = Channels::CountTwoBytes,
        .adjust_divider     = {0x00, 0x60, 0x09, 0x00},                      // N1 = 24576, N2 = 9: about 45.2 Hz
    },
};
// clang-format on

}  // namespace

// The run asks for k = 1 ... 8 XB-300 boards and sets CH = 128 * k. With ExactlyF, B = 20 * 128k /
// 512 = 5k blocks of 512 samples, which covers all samples for every k, so no single scans are
// read. end_of_run stops sampling and clears the not-empty flag before the dump. The dump prints a
// header before each board's 128 channels.
int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
