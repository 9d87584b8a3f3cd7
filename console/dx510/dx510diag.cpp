// dx510diag: check of every DX-510 board.
#include "board_check.h"
#include "frame.h"

namespace {

using namespace frame;
using namespace regs::dx510_map;

// Only the low 8 bits of the board ID register are compared with 0x2B and printed, the switch
// setting prints in hex, and no title line is printed.
constexpr BoardLoopProgram kProgram{
    .titles = nullptr,
    .not_found_name = "DX-510",
    .count_name = "DX-510",
    .device_code = 0x111,
    .board_id = kBoardId,
    .expected_id = 0x2B,
    .board_switch = kBoardSwitch,
    .id_mask = 0xFF,
    .after_count = "\n",
    .switch_text = "ボード番号設定は(%x)です。\n",
    .board_heading = "%d番目に検出されたボードのチェックをします。\n",
    .after_stop = "\n",
};

}  // namespace

// run_board_loop does not return: after the last board it ends the process through close_and_exit.
int main(int, char** argv) { run_board_loop<dx510::check_board>(kProgram, dx510::kBoardCheck, argv); }
