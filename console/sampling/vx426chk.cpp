// vx426chk: sampling check of the VX-426.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::word_map;

// clang-format off
constexpr Program kRow{
//   title                              usage                         model     device board ID  ID
    {"VX-426 動作確認プログラムV1.2\n", "USAGE: vx426chk board_no\n", "VX-426", 0x202, kBoardId, 0x15},
//   map        CH   XB-300 S    F     blocks              channels                  run divider
    {kWordMap,  8,   false, 200, 512,  Blocks::WholeScans, Channels::Count,         {0x0168, 0x0000},                 // count 360: about 111.1 kHz
//    before channels            after clock select       start
     {},                        {},                      {wr(kSamplingControl, kStartPaced)},
//   error mask                           stop on an error                       end of run                                                       half-block error status trace
     status::kFull,                       wr(kSamplingControl, kStop),          {},                                                               kHalfBlockError, false,
//   adjust style          G  group prompt  adjust CH adjust channels           adjust divider                   repeat exit on pass error
     Style::StartKey,      0, nullptr,      8,        Channels::Count,         {0x0168, 0x0001},                 1,     false}};           // count 65896: about 607.0 Hz
// clang-format on

}  // namespace

int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
