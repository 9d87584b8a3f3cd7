// vx412chk: sampling check of the VX-412.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::word_map;

// clang-format off
constexpr Program kRow{
//   title                              usage                         model     device board ID  ID
    {"VX-412 動作確認プログラムV1.2\n", "USAGE: vx412chk board_no\n", "VX-412", 0x103, kBoardId, 0x0A},
//   map        CH   XB-300 S    F     blocks              channels                  run divider
    {kWordMap,  16,  false, 200, 512,  Blocks::WholeScans, Channels::ListBothBytes, {0x0020, 0x0003, 0x0001, 0x0000}, // N1 = 800, N2 = 1: 12500 Hz
//    before channels            after clock select       start
     {},                        {},                      {wr(kSamplingControl, kStartPaced)},
//   error mask                           stop on an error                       end of run                                                       half-block error status trace
     status::kFull,                       wr(kSamplingControl, kStop),          {},                                                               kHalfBlockError, false,
//   adjust style          G  group prompt  adjust CH adjust channels           adjust divider                   repeat exit on pass error
     Style::StartKey,      0, nullptr,      16,       Channels::ListBothBytes, {0x0020, 0x0003, 0x0001, 0x0000}, 1,     false}};           // as the run
// clang-format on

}  // namespace

int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
