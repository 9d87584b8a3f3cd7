// vx414chk: sampling check of the VX-414.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::word_map;

constexpr char kGroupPrompt[] =
    "\tチャンネル０から１５をサンプリングする時は\"0\"キーを\n"
    "\tチャンネル１６から３１をサンプリング表示する時は\"1\"キーを\n"
    "\tチャンネル３２から４７をサンプリング表示する時は\"2\"キーを\n"
    "\tまたサンプリングを終了する時は\"E/e\"キーを押して下さい。\n";

// clang-format off
constexpr Program kRow{
//   title                              usage                         model     device board ID  ID
    {"VX-414 動作確認プログラムV1.2\n", "USAGE: vx414chk board_no\n", "VX-414", 0x104, kBoardId, 0x0B},
//   map        CH   XB-300 S    F     blocks              channels                  run divider
    {kWordMap,  48,  false, 200, 512,  Blocks::WholeScans, Channels::ListBothBytes, {0x00C0, 0x0012, 0x0001, 0x0000}, // N1 = 4800, N2 = 1: about 2083.3 Hz
//    before channels            after clock select       start
     {wr(kRegister04, 0x0042)}, {},                      {wr(kSamplingControl, kStartPaced)},
//   error mask                           stop on an error                       end of run                                                       half-block error status trace
     status::kFull,                       wr(kSamplingControl, kStop),          {},                                                               kHalfBlockError, false,
//   adjust style          G  group prompt  adjust CH adjust channels           adjust divider                   repeat exit on pass error
     Style::Group,         3, kGroupPrompt, 48,       Channels::ListBothBytes, {0x00C0, 0x0012, 0x0001, 0x0000}, 16,    true}};            // as the run
// clang-format on

}  // namespace

int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
