// vx420diag: self-test of the VX-420 (no title).
#include "selftest.h"

namespace {

using namespace selftest;
using namespace regs::byte_map;

// clang-format off
constexpr Program kRow{
//   titles   not found  count      device board ID  ID    switch        ID match        ID mismatch
    {nullptr, "VX-420",  "VX-420",  0x107, kBoardId, 0x0E, kBoardSwitch, kIdMatch,       kIdMismatch,
//    twin test            HM model      HM-230-16MW    VX model
     {TwinTest::None,      nullptr,      nullptr,       nullptr}},
//   layout   clocks   status bit 3      manual read  full  mask   clear  cleared memory count
    {&kByte,  &k10MHz, Bit3::Set,       {0x8B,  0x8A, 0xAD, 0x0FF, 0x0AC, 0x01},  MemoryCount::None,
//   channel           between reset     full sampling order                                      full channels    other write                          full divider
     one(0x00),       {kNone,  false}, {{Channel, Divider, Start},                                one(0x0F),       kNoOther,                            paired(0x00, 0x05, 0x01, 0x00)},
//    stop, 500 ms register 0x02 trigger each count reset before HM line break large memory trigger off check counter test
     {false,       false,        false,             false,       false,        false,       false,            false}}};
// clang-format on

}  // namespace

int main(int, char** argv) { selftest::run_program<kRow>(argv); }
