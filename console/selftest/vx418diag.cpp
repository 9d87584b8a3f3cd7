// vx418diag: self-test of the VX-418.
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::word_map;

constexpr char kTitles[] = "VX-418 動作確認プログラムV1.3\n";

// clang-format off
constexpr Program kRow{
//   titles   not found  count      device board ID  ID    switch        ID match        ID mismatch
    {kTitles, "VX-418",  "VX-418",  0x201, kBoardId, 0x14, kBoardSwitch, kIdMatch,       kIdMismatch,
//    twin test            HM model      HM-230-16MW    VX model
     {TwinTest::None,      nullptr,      nullptr,       nullptr}},
//   layout   clocks   status bit 3      manual read  full  mask   clear  cleared memory count
    {&kWord,  &k40MHz, Bit3::Clear,     {0x83,  0x82, 0xA5, 0x0FF, 0x0A4, 0x01},  MemoryCount::None,
//   channel           between reset     full sampling order                                      full channels    other write                          full divider
     one(0x00),       {0x82,   true},  {{Channel, ClockSelect, Divider, Start},                   one(0x000F),     kNoOther,                            count32(0x0280, 0x0000)},
//    stop, 500 ms register 0x02 trigger each count reset before HM line break large memory trigger off check counter test
     {false,       false,        false,             false,       false,        false,       false,            false}}};
// clang-format on

}  // namespace

int main(int, char** argv) { selftest::run_program<kRow>(argv); }
