// vx422diag: self-test of the VX-422.
#include "frame.h"
#include "members.h"

namespace {

using namespace frame;

// Gives only the frame's identity, on the byte board ID and switch registers; any field it leaves
// out takes its default.
constexpr BoardLoopProgram kProgram{
    .titles = "VX-422 動作確認プログラムV1.3\n",
    .not_found_name = "VX-422",
    .device_code = 0x108,
    .count_name = "VX-422",
    .board_id = kByteBoardId,
    .expected_id = 0x0F,
    .board_switch = kByteSwitch,
};

}  // namespace

// run_board_loop calls selftest::run_board on each board, with the member looked up under
// "vx422diag".
int main(int, char** argv) { run_board_loop<selftest::run_board>(kProgram, selftest::member("vx422diag"), argv); }
