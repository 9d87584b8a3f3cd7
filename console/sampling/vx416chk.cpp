// vx416chk: sampling check of the VX-416.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::byte_map;

// clang-format off
constexpr Program kRow{
//   title                              usage                         model     device board ID  ID
    {"VX-416 動作確認プログラムV1.2\n", "USAGE: vx416chk board_no\n", "VX-416", 0x110, kBoardId, 0x2A},
//   map        CH   XB-300 S    F     blocks              channels                  run divider
    {kByteMap,  8,   false, 200, 512,  Blocks::WholeScans, Channels::Count,         {0x40, 0x01, 0x01, 0x00},         // N1 = 320, N2 = 1: 31250 Hz
//    before channels            after clock select       start
     {},                        {},                      {wr(kSamplingControl, kStartPaced)},
//   error mask                           stop on an error                       end of run                                                       half-block error status trace
     status::kFull,                       wr(kSamplingControl, kStop),          {},                                                               kSamplingError,  false,
//   adjust style          G  group prompt  adjust CH adjust channels           adjust divider                   repeat exit on pass error
     Style::StartKey,      0, nullptr,      8,        Channels::Count,         {0x40, 0x01, 0x01, 0x00},         1,     false}};           // as the run
// clang-format on

}  // namespace

int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
