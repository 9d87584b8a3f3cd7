// vx418chk: sampling check of the VX-418.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::word_map;

// clang-format off
constexpr Program kRow{
//   title                              usage                         model     device board ID  ID
    {"VX-418 動作確認プログラムV1.2\n", "USAGE: vx418chk board_no\n", "VX-418", 0x201, kBoardId, 0x14},
//   map        CH   XB-300 S    F     blocks              channels                  run divider
    {kWordMap,  16,  false, 319, 512,  Blocks::WholeScans, Channels::Count,         {0x0500, 0x0000},                 // count 1280: 31250 Hz
//    before channels            after clock select       start
     {},                        {},                      {wr(kSamplingControl, kStartPaced)},
//   error mask                           stop on an error                       end of run                                                       half-block error status trace
     status::kFull,                       wr(kSamplingControl, kStop),          {},                                                               kHalfBlockError, false,
//   adjust style          G  group prompt  adjust CH adjust channels           adjust divider                   repeat exit on pass error
     Style::StartKey,      0, nullptr,      16,       Channels::Count,         {0x0280, 0x0001},                 1,     false}};           // count 66176: about 604.4 Hz
// clang-format on

}  // namespace

int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
