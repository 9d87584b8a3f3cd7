// vx418chk: sampling check of the VX-418.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::word_map;

// clang-format off
constexpr Program kRow{
    .frame = {
        .title       = "VX-418 動作確認プログラムV1.2\n",
        .usage       = "USAGE: vx418chk board_no\n",
        .name        = "VX-418",
        .device_code = 0x201,
        .board_id    = kBoardId,
        .expected_id = 0x14,
    },
    .profile = {
        .map                = kWordMap,
        .ch                 = 16,
        .scans              = 319,
        .half_fifo          = 512,
        .channels           = Channels::Count,
        .run_divider        = {0x0500, 0x0000},                              // count 1280: 31250 Hz
        .start              = {wr(kSamplingControl, kStartPaced)},
        .error_mask         = status::kFull,
        .stop               = wr(kSamplingControl, kStop),
        // adjustment mode
        .style              = Style::StartKey,
        .adjust_ch          = 16,
        .adjust_channels    = Channels::Count,
        .adjust_divider     = {0x0280, 0x0001},                              // count 66176: about 604.4 Hz
    },
};
// clang-format on

}  // namespace

// S 319 with CH 16 gives H = 32 and B = 319 / 32 = 9 blocks (288 scans); 31 single scans follow,
// 5104 samples in all. Every adjust pass reprograms the board with adjust_divider. That divider
// differs from run_divider, so passes are paced at the commented adjust rate, not the run's.
int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
