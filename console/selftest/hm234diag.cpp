// hm234diag: self-test of the HM-234 and the VX-422, told apart by registers 0x0C and 0x0B.
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::byte_map;

constexpr char kTitles[] =
    "HM-234/VX-422B 動作確認プログラムV1.4\n"
    "HMボードメモリカウント対応版\n";

// clang-format off
constexpr Program kRow{
//   titles   not found  count      device board ID  ID    switch        ID match        ID mismatch
    {kTitles, "HM-234",  nullptr,   0x108, kBoardId, 0x0F, kBoardSwitch, kIdMatch,       kIdMismatch,
//    twin test            HM model      HM-230-16MW    VX model
     {TwinTest::ReadWrite, "HM-234",     nullptr,       "VX-422"}},
//   layout   clocks   status bit 3      manual read  full  mask   clear  cleared memory count
    {&kByte,  &k10MHz, Bit3::Set,       {0x8B,  0x8A, 0xAD, 0x0FF, 0x0AC, 0x01},  MemoryCount::FourBytes,
//   channel           between reset     full sampling order                                      full channels    other write                          full divider
     one(0x00),       {0x8A,   true},  {{Channel, Divider, Start},                                one(0x0F),       kNoOther,                            paired(0x80, 0x0C, 0x01, 0x00)},
//    stop, 500 ms register 0x02 trigger each count reset before HM line break large memory trigger off check counter test
     {false,       false,        false,             false,       true,         false,       false,            false}}};
// clang-format on

}  // namespace

int main(int, char** argv) { selftest::run_program<kRow>(argv); }
