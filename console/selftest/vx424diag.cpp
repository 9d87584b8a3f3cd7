// vx424diag: self-test of the VX-424.
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::byte_map;

constexpr char kTitles[] = "VX-424 動作確認プログラムV1.3\n";

// clang-format off
constexpr Program kRow{
//   titles   not found  count      device board ID  ID    switch        ID match        ID mismatch
    {kTitles, "VX-424",  "VX-424",  0x10A, kBoardId, 0x11, kBoardSwitch, kIdMatch,       kIdMismatch,
//    twin test            HM model      HM-230-16MW    VX model
     {TwinTest::None,      nullptr,      nullptr,       nullptr}},
//   layout   clocks   status bit 3      manual read  full  mask   clear  cleared memory count
    {&kByte,  &k10MHz, Bit3::Tolerated, {0x83,  0x82, 0xA5, 0x0FF, 0x0A4, 0x01},  MemoryCount::None,
//   channel           between reset     full sampling order                                      full channels    other write                          full divider
     one(0x00),       {0x82,   true},  {{Channel, Divider, Start},                                one(0x1F),       kNoOther,                            paired(0x80, 0x0C, 0x01, 0x00)},
//    stop, 500 ms register 0x02 trigger each count reset before HM line break large memory trigger off check counter test
     {false,       false,        false,             false,       false,        false,       false,            false}}};
// clang-format on

}  // namespace

int main(int, char** argv) { selftest::run_program<kRow>(argv); }
