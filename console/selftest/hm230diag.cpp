// hm230diag: self-test of the HM-230 (both memory versions) and the VX-426.
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::word_map;

constexpr char kTitles[] =
    "HM-230/VX-426 動作確認プログラムV1.5\n"
    "HMボードメモリカウント対応版\n"
    "HM-230-8MW/16MW両バージョン対応版\n";

// clang-format off
constexpr Program kRow{
//   titles   not found  count      device board ID  ID    switch        ID match        ID mismatch
    {kTitles, "HM-230",  nullptr,   0x202, kBoardId, 0x15, kBoardSwitch, kIdMatch,       kIdMismatch,
//    twin test            HM model      HM-230-16MW    VX model
     {TwinTest::WriteBack, "HM-230-8MW", "HM-230-16MW", "VX-426"}},
//   layout   clocks   status bit 3      manual read  full  mask   clear  cleared memory count
    {&kWord,  &k40MHz, Bit3::Clear,     {0x83,  0x82, 0xA5, 0x0FF, 0x0A4, 0x01},  MemoryCount::TwoWords,
//   channel           between reset     full sampling order                                      full channels    other write                          full divider
     one(0x00),       {kNone,  true},  {{Channel, ClockSelect, Divider, Start},                   one(0x0007),     kNoOther,                            count32(0x02A8, 0x0000)},
//    stop, 500 ms register 0x02 trigger each count reset before HM line break large memory trigger off check counter test
     {false,       false,        false,             true,        true,         true,        false,            false}}};
// clang-format on

}  // namespace

int main(int, char** argv) { selftest::run_program<kRow>(argv); }
