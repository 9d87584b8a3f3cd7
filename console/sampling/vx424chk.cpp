// vx424chk: sampling check of the VX-424.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::byte_map;

// Groups is 2, so '0' shows channels 0 ... 15 and '1' shows 16 ... 31. Each pass still samples all
// 32 adjust channels and displays only the chosen 16.
constexpr char kGroupPrompt[] =
    "\tチャンネル０から１５をサンプリングする時は\"0\"キーを\n"
    "\tチャンネル１６から３１をサンプリング表示する時は\"1\"キーを\n"
    "\tまたサンプリングを終了する時は\"E/e\"キーを押して下さい。\n";

// clang-format off
constexpr Program kRow{
    .frame = {
        .title       = "VX-424 動作確認プログラムV1.2\n",
        .usage       = "USAGE: vx424chk board_no\n",
        .name        = "VX-424",
        .device_code = 0x10A,
        .board_id    = kBoardId,
        .expected_id = 0x11,
    },
    .profile = {
        .map                = kByteMap,
        .ch                 = 32,
        .scans              = 200,
        .half_fifo          = 512,
        .channels           = Channels::Count,
        .run_divider        = {0x80, 0x0C, 0x01, 0x00},                      // N1 = 3200, N2 = 1: 3125 Hz
        .start              = {wr(kSamplingControl, kStartPaced)},
        .error_mask         = status::kFull,
        .stop               = wr(kSamplingControl, kStop),
        // adjustment mode
        .style              = Style::Group,
        .groups             = 2,
        .group_prompt       = kGroupPrompt,
        .adjust_ch          = 32,
        .adjust_channels    = Channels::Count,
        .adjust_divider     = {0x80, 0x0C, 0x01, 0x00},                      // as the run
    },
};
// clang-format on

}  // namespace

// CH 32 gives H = 16 scans, a 512-sample block and B = 200 / 16 = 12 blocks (192 scans), then 8
// single scans. After a pass error the process does not end. group_style waits for a key, and
// unless it is E/e, it shows the prompt again.
int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
