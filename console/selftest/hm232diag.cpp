// hm232diag: self-test of the HM-232 and the VX-420, told apart by registers 0x0C and 0x0B.
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::byte_map;

constexpr char kTitles[] =
    "HM-232/VX-420 動作確認プログラムV1.4\n"
    "HMボードメモリカウント対応版\n";

// clang-format off
constexpr Program kRow{
//   titles   not found  count      device board ID  ID    switch        ID match        ID mismatch
    {kTitles, "HM-232",  nullptr,   0x107, kBoardId, 0x0E, kBoardSwitch, kIdMatch,       kIdMismatch,
//    twin test            HM model      HM-230-16MW    VX model
     {TwinTest::ReadWrite, "HM-232",     nullptr,       "VX-420"}},
//   layout   clocks   status bit 3      manual read  full  mask   clear  cleared memory count
    {&kByte,  &k10MHz, Bit3::Tolerated, {0x83,  0x82, 0xA5, 0x0FF, 0x0A4, 0x01},  MemoryCount::FourBytes,
//   channel           between reset     full sampling order                                      full channels    other write                          full divider
     one(0x00),       {0x82,   true},  {{Channel, Divider, Start},                                one(0x0F),       kNoOther,                            paired(0x00, 0x05, 0x01, 0x00)},
//    stop, 500 ms register 0x02 trigger each count reset before HM line break large memory trigger off check counter test
     {false,       false,        false,             false,       true,         false,       false,            false}}};
// clang-format on

}  // namespace

int main(int, char** argv) { selftest::run_program<kRow>(argv); }
