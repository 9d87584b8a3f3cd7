// vx414chk: sampling check of the VX-414.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::word_map;

// Holds the three keys of Group style with groups = 3: '0', '1' and '2' show channels 16 * g ...
// 16 * g + 15. A digit such as '3' gives -1 from digit() and is not taken, so only E/e ends the
// process; any other key prints this prompt again.
constexpr char kGroupPrompt[] =
    "\tチャンネル０から１５をサンプリングする時は\"0\"キーを\n"
    "\tチャンネル１６から３１をサンプリング表示する時は\"1\"キーを\n"
    "\tチャンネル３２から４７をサンプリング表示する時は\"2\"キーを\n"
    "\tまたサンプリングを終了する時は\"E/e\"キーを押して下さい。\n";

// clang-format off
constexpr Program kRow{
    .frame = {
        .title       = "VX-414 動作確認プログラムV1.2\n",
        .usage       = "USAGE: vx414chk board_no\n",
        .name        = "VX-414",
        .device_code = 0x104,
        .board_id    = kBoardId,
        .expected_id = 0x0B,
    },
    .profile = {
        .map                = kWordMap,
        .ch                 = 48,
        .scans              = 200,
        .half_fifo          = 512,
        .channels           = Channels::ListBothBytes,
        .run_divider        = {0x00C0, 0x0012, 0x0001, 0x0000},              // N1 = 4800, N2 = 1: about 2083.3 Hz
        .before_channels    = {wr(kRegister04, 0x0042)},
        .start              = {wr(kSamplingControl, kStartPaced)},
        .error_mask         = status::kFull,
        .stop               = wr(kSamplingControl, kStop),
        // adjustment mode
        .style              = Style::Group,
        .groups             = 3,
        .group_prompt       = kGroupPrompt,
        .adjust_ch          = 48,
        .adjust_channels    = Channels::ListBothBytes,
        .adjust_divider     = {0x00C0, 0x0012, 0x0001, 0x0000},              // as the run
        .display_repeat     = 16,
        .exit_on_pass_error = true,
    },
};
// clang-format on

}  // namespace

// CH 48 and F 512 give H = 10 scans, a 480-sample block and B = 20 blocks covering all 200 scans
// (9600 samples), so the single-scan loop reads nothing. Each adjust line prints 16 times. A pass
// error returns status 1 at once, because exit_on_pass_error is set.
int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
