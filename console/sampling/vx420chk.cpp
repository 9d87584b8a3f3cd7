// vx420chk: sampling check of the VX-420.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::byte_map;

// clang-format off
constexpr Program kRow{
//   title                              usage                         model     device board ID  ID
    {"VX-420 動作確認プログラムV1.2\n", "USAGE: vx420chk board_no\n", "VX-420", 0x107, kBoardId, 0x0E},
//   map        CH   XB-300 S    F     blocks              channels                  run divider
    {kByteMap,  16,  false, 200, 512,  Blocks::WholeScans, Channels::Count,         {0x00, 0x05, 0x01, 0x00},         // N1 = 1280, N2 = 1: 7812.5 Hz
//    before channels            after clock select       start
     {},                        {},                      {wr(kSamplingControl, kStartPaced)},
//   error mask                           stop on an error                       end of run                                                       half-block error status trace
     status::kFull,                       wr(kSamplingControl, kStop),          {},                                                               kHalfBlockError, false,
//   adjust style          G  group prompt  adjust CH adjust channels           adjust divider                   repeat exit on pass error
     Style::StartKey,      0, nullptr,      16,       Channels::Count,         {0x00, 0x05, 0x01, 0x00},         1,     false}};           // as the run
// clang-format on

}  // namespace

int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
