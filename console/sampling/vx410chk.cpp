// vx410chk: sampling check of the VX-410.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::vx410_map;

// clang-format off
constexpr Program kRow{
    .frame = {
        .title       = "VX-410 動作確認プログラムV1.2\n",
        .usage       = "USAGE: vx410chk board_no\n",
        .name        = "VX-410",
        .device_code = 0x10D,
        .board_id    = kBoardId,
        .expected_id = 0x16,
    },
    .profile = {
        .map                = kVx410Map,
        .ch                 = 4,
        .scans              = 200,
        .half_fifo          = 2048,
        .channels           = Channels::PlainList,
        .run_divider        = {0x01E0, 0x0000},                              // count 480: about 83.3 kHz
        .start              = {wr(kTriggerControl, kTriggerEnable), wr(kSamplingControl, kStartPaced)},
        .error_mask         = status::kFull | status::kVx410Error,
        .stop               = wr(kTriggerControl, kTriggerDisable),
        // adjustment mode
        .style              = Style::StartKey,
        .adjust_ch          = 4,
        .adjust_channels    = Channels::Count,
        .adjust_divider     = {0x0070, 0x0000},                              // count 112: about 357.1 kHz
    },
};
// clang-format on

}  // namespace

// main hands kRow to run_program, where fits(kRow) is checked by static_assert at compile time
// before frame::run_single_board runs the stages. CH 4 and F 2048 give H = 2048 / 4 = 512 scans a
// half block and B = 200 / 512 = 0 blocks. The half-block phase is therefore skipped, and all 800
// samples come one scan at a time on the sampling flag. A pass error in StartKey adjustment still
// waits for a key, then ends with status 0.
int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
