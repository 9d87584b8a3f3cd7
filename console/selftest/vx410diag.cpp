// vx410diag: self-test of the VX-410.
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::vx410_map;

constexpr char kTitles[] = "VX-410 動作確認プログラムV1.3\n";

// clang-format off
constexpr Program kRow{
//   titles   not found  count      device board ID  ID    switch        ID match        ID mismatch
    {kTitles, "VX-410",  "VX-410",  0x10D, kBoardId, 0x16, kBoardSwitch, kIdMatchEquals, kIdMismatch,
//    twin test            HM model      HM-230-16MW    VX model
     {TwinTest::None,      nullptr,      nullptr,       nullptr}},
//   layout   clocks   status bit 3      manual read  full  mask   clear  cleared memory count
    {&kVx410, &k40MHz, Bit3::Clear,     {0x83,  0x82, 0xB5, 0x5FF, 0x2A4, 0x11},  MemoryCount::None,
//   channel           between reset     full sampling order                                      full channels    other write                          full divider
     one(0x00),       {0x82,   true},  {{Channel, ClockSelect, Divider, Other, Start},            list(4, 1),      wr(kTriggerControl, kTriggerEnable), count32(0x0028, 0x0000)},
//    stop, 500 ms register 0x02 trigger each count reset before HM line break large memory trigger off check counter test
     {false,       false,        true,              false,       false,        false,       true,             true}}};
// clang-format on

}  // namespace

int main(int, char** argv) { selftest::run_program<kRow>(argv); }
