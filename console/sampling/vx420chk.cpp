// vx420chk: sampling check of the VX-420.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::byte_map;

// clang-format off
constexpr Program kRow{
    .frame = {
        .title       = "VX-420 動作確認プログラムV1.2\n",
        .usage       = "USAGE: vx420chk board_no\n",
        .name        = "VX-420",
        .device_code = 0x107,
        .board_id    = kBoardId,
        .expected_id = 0x0E,
    },
    .profile = {
        .map                = kByteMap,
        .ch                 = 16,
        .scans              = 200,
        .half_fifo          = 512,
        .channels           = Channels::Count,
        .run_divider        = {0x00, 0x05, 0x01, 0x00},                      // N1 = 1280, N2 = 1: 7812.5 Hz
        .start              = {wr(kSamplingControl, kStartPaced)},
        .error_mask         = status::kFull,
        .stop               = wr(kSamplingControl, kStop),
        // adjustment mode
        .style              = Style::StartKey,
        .adjust_ch          = 16,
        .adjust_channels    = Channels::Count,
        .adjust_divider     = {0x00, 0x05, 0x01, 0x00},                      // as the run
    },
};
// clang-format on

}  // namespace

// With CH 16, S 200 and F 512 the run takes 6 blocks of 512 samples and then 8 single scans.
// Channels::Count loads the channel register with one write of 15, on the run and on each adjust
// pass, through the byte map.
int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
