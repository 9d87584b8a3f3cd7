// vx416chk: sampling check of the VX-416.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::byte_map;

// clang-format off
constexpr Program kRow{
    .frame = {
        .title       = "VX-416 動作確認プログラムV1.2\n",
        .usage       = "USAGE: vx416chk board_no\n",
        .name        = "VX-416",
        .device_code = 0x110,
        .board_id    = kBoardId,
        .expected_id = 0x2A,
    },
    .profile = {
        .map                = kByteMap,
        .ch                 = 8,
        .scans              = 200,
        .half_fifo          = 512,
        .channels           = Channels::Count,
        .run_divider        = {0x40, 0x01, 0x01, 0x00},                      // N1 = 320, N2 = 1: 31250 Hz
        .start              = {wr(kSamplingControl, kStartPaced)},
        .error_mask         = status::kFull,
        .stop               = wr(kSamplingControl, kStop),
        .half_block_error   = kSamplingError,
        // adjustment mode
        .style              = Style::StartKey,
        .adjust_ch          = 8,
        .adjust_channels    = Channels::Count,
        .adjust_divider     = {0x40, 0x01, 0x01, 0x00},                      // as the run
    },
};
// clang-format on

}  // namespace

// CH 8 and F 512 give H = 64 scans, a 512-sample block and B = 200 / 64 = 3 blocks (192 scans); 8
// single scans follow. kSamplingError replaces the shared text only for a full status in the
// half-block phase. The single-scan phase still prints kScanError.
int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
