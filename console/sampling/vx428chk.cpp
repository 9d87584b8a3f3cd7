// vx428chk: sampling check of the VX-428.
#include "sampling.h"

namespace {

using namespace sampling;
using namespace regs::byte_map;

constexpr char kGroupPrompt[] =
    "\tチャンネル０から１５をサンプリングする時は\"0\"キーを\n"
    "\t１６から３１をサンプリング表示する時は\"1\"キーを\n"
    "\t３２から４７をサンプリング表示する時は\"2\"キーを\n"
    "\t４８から６３をサンプリング表示する時は\"3\"キーを\n"
    "\t６４から７９をサンプリング表示する時は\"4\"キーを\n"
    "\t８０から９５をサンプリング表示する時は\"5\"キーを\n"
    "\t９６から１１１をサンプリング表示する時は\"6\"キーを\n"
    "\t１１２から１２７をサンプリング表示する時は\"7\"キーを\n"
    "\tまたサンプリングを終了する時は\"E/e\"キーを押して下さい。\n";

// clang-format off
constexpr Program kRow{
//   title                              usage                         model     device board ID  ID
    {"VX-428 動作確認プログラムV1.2\n", "USAGE: vx428chk board_no\n", "VX-428", 0x10C, kBoardId, 0x13},
//   map        CH   XB-300 S    F     blocks              channels                  run divider
    {kByteMap,  128, true,  20,  512,  Blocks::ExactlyF,   Channels::CountTwoBytes, {0x00, 0x80, 0x0C, 0x00},         // N1 = 32768, N2 = 12: about 25.4 Hz
//    before channels            after clock select       start
     {},                        {wr(kRegister0D, 0x00)}, {wr(kSamplingControl, kStartPaced)},
//   error mask                           stop on an error                       end of run                                                       half-block error status trace
     status::kFull,                       wr(kSamplingControl, kStop),          {wr(kSamplingControl, kStop), wr(kFlagClear, status::kNotEmpty)}, kHalfBlockError, false,
//   adjust style          G  group prompt  adjust CH adjust channels           adjust divider                   repeat exit on pass error
     Style::BoardAndGroup, 8, kGroupPrompt, 1024,     Channels::CountTwoBytes, {0x00, 0x60, 0x09, 0x00},         1,     false}};           // N1 = 24576, N2 = 9: about 45.2 Hz
// clang-format on

}  // namespace

int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
