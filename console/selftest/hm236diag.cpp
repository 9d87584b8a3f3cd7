// hm236diag: self-test of the HM-236 and the VX-428, told apart by register 0x0E.
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::byte_map;

constexpr char kTitles[] =
    "HM-236/VX-428 動作確認プログラムV1.4\n"
    "HMボードメモリカウント対応版\n";

// clang-format off
constexpr Program kRow{
//   titles   not found  count      device board ID  ID    switch        ID match        ID mismatch
    {kTitles, "VX-428",  nullptr,   0x10C, kBoardId, 0x13, kBoardSwitch, kIdMatch,       kIdMismatch,
//    twin test            HM model      HM-230-16MW    VX model
     {TwinTest::Inverting, "HM-236",     nullptr,       "VX-428"}},
//   layout   clocks   status bit 3      manual read  full  mask   clear  cleared memory count
    {&kByte,  &k10MHz, Bit3::Clear,     {0x83,  0x82, 0xA5, 0x0FF, 0x0A4, 0x01},  MemoryCount::FourBytes,
//   channel           between reset     full sampling order                                      full channels    other write                          full divider
     two(0x00, 0x00), {0x82,   true},  {{ResetRead, Channel, ClockSelect, Other, Divider, Start}, two(0x1F, 0x00), wr(kRegister0D, 0x00),               paired(0x80, 0x0C, 0x01, 0x00)},
//    stop, 500 ms register 0x02 trigger each count reset before HM line break large memory trigger off check counter test
     {false,       false,        false,             false,       false,        false,       false,            false}}};
// clang-format on

}  // namespace

int main(int, char** argv) { selftest::run_program<kRow>(argv); }
