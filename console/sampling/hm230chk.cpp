// hm230chk: sampling check of the VX-426, under the HM-230 title.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::word_map;

// clang-format off
constexpr Program kRow{
    .frame = {
        .title       = "HM-230 動作確認プログラムV1.2\n",
        .usage       = "USAGE: hm230chk board_no\n",
        .name        = "VX-426",
        .device_code = 0x202,
        .board_id    = kBoardId,
        .expected_id = 0x15,
    },
    .profile = {
        .map                = kWordMap,
        .ch                 = 8,
        .scans              = 200,
        .half_fifo          = 512,
        .channels           = Channels::Count,
        .run_divider        = {0x0168, 0x0000},                              // count 360: about 111.1 kHz
        .start              = {wr(kSamplingControl, kStartPaced)},
        .error_mask         = status::kFull,
        .stop               = wr(kSamplingControl, kStop),
        .status_trace       = true,
        // adjustment mode
        .style              = Style::StartKey,
        .adjust_ch          = 8,
        .adjust_channels    = Channels::Count,
        .adjust_divider     = {0x0168, 0x0001},                              // count 65896: about 607.0 Hz
    },
};
// clang-format on

}  // namespace

// kRow is a template argument, so it is fixed when the program compiles. Its frame part makes the
// board number in argv[1], or 0 without one, pick among the boards of device code 0x202, whose ID
// must read 0x15. The dividers are the low and high words of a 32-bit count: 0x0168 is 360, and 40
// MHz / 360 is about 111.1 kHz; with high word 1 the count is 65536 + 360 = 65896, about 607.0 Hz.
int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
