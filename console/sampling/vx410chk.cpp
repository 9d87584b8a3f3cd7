// vx410chk: sampling check of the VX-410.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::vx410_map;

// clang-format off
constexpr Program kRow{
//   title                              usage                         model     device board ID  ID
    {"VX-410 動作確認プログラムV1.2\n", "USAGE: vx410chk board_no\n", "VX-410", 0x10D, kBoardId, 0x16},
//   map        CH   XB-300 S    F     blocks              channels                  run divider
    {kVx410Map, 4,   false, 200, 2048, Blocks::WholeScans, Channels::PlainList,     {0x01E0, 0x0000},                 // count 480: about 83.3 kHz
//    before channels            after clock select       start
     {},                        {},                      {wr(kTriggerControl, kTriggerEnable), wr(kSamplingControl, kStartPaced)},
//   error mask                           stop on an error                       end of run                                                       half-block error status trace
     status::kFull | status::kVx410Error, wr(kTriggerControl, kTriggerDisable), {},                                                               kHalfBlockError, false,
//   adjust style          G  group prompt  adjust CH adjust channels           adjust divider                   repeat exit on pass error
     Style::StartKey,      0, nullptr,      4,        Channels::Count,         {0x0070, 0x0000},                 1,     false}};           // count 112: about 357.1 kHz
// clang-format on

}  // namespace

int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
