// vx424chk: sampling check of the VX-424.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::byte_map;

constexpr char kGroupPrompt[] =
    "\tチャンネル０から１５をサンプリングする時は\"0\"キーを\n"
    "\tチャンネル１６から３１をサンプリング表示する時は\"1\"キーを\n"
    "\tまたサンプリングを終了する時は\"E/e\"キーを押して下さい。\n";

// clang-format off
constexpr Program kRow{
//   title                              usage                         model     device board ID  ID
    {"VX-424 動作確認プログラムV1.2\n", "USAGE: vx424chk board_no\n", "VX-424", 0x10A, kBoardId, 0x11},
//   map        CH   XB-300 S    F     blocks              channels                  run divider
    {kByteMap,  32,  false, 200, 512,  Blocks::WholeScans, Channels::Count,         {0x80, 0x0C, 0x01, 0x00},         // N1 = 3200, N2 = 1: 3125 Hz
//    before channels            after clock select       start
     {},                        {},                      {wr(kSamplingControl, kStartPaced)},
//   error mask                           stop on an error                       end of run                                                       half-block error status trace
     status::kFull,                       wr(kSamplingControl, kStop),          {},                                                               kHalfBlockError, false,
//   adjust style          G  group prompt  adjust CH adjust channels           adjust divider                   repeat exit on pass error
     Style::Group,         2, kGroupPrompt, 32,       Channels::Count,         {0x80, 0x0C, 0x01, 0x00},         1,     false}};           // as the run
// clang-format on

}  // namespace

int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
