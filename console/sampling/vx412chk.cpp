// vx412chk: sampling check of the VX-412.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::word_map;

// clang-format off
constexpr Program kRow{
    .frame = {
        .title       = "VX-412 動作確認プログラムV1.2\n",
        .usage       = "USAGE: vx412chk board_no\n",
        .name        = "VX-412",
        .device_code = 0x103,
        .board_id    = kBoardId,
        .expected_id = 0x0A,
    },
    .profile = {
        .map                = kWordMap,
        .ch                 = 16,
        .scans              = 200,
        .half_fifo          = 512,
        .channels           = Channels::ListBothBytes,
        .run_divider        = {0x0020, 0x0003, 0x0001, 0x0000},              // N1 = 800, N2 = 1: 12500 Hz
        .start              = {wr(kSamplingControl, kStartPaced)},
        .error_mask         = status::kFull,
        .stop               = wr(kSamplingControl, kStop),
        // adjustment mode
        .style              = Style::StartKey,
        .adjust_ch          = 16,
        .adjust_channels    = Channels::ListBothBytes,
        .adjust_divider     = {0x0020, 0x0003, 0x0001, 0x0000},              // as the run
    },
};
// clang-format on

}  // namespace

// With CH 16 and F 512, H = 32 scans, so a block is 512 samples and B = 200 / 32 = 6 blocks (192
// scans); the last 8 scans come one by one on the sampling flag, 3200 samples in all.
// ListBothBytes writes i * 0x0101 for i = 0 ... 15 and then waits until status bit 3 is 0. This
// happens on the run and again on every adjust pass.
int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
