// The DX-510's register layout.
//
// - The board ID read (word 0x1E) is the reset read here too: it empties the
//   FIFO, clears the start and end flags and restarts the counter load; it
//   keeps the counter and register 0x10. Writes to 0x1E change nothing.
// - A write to 0x12 with bit 0 set while 0x10 holds 0x80 is one sampling:
//   one sample into the FIFO (lost when it is full), start flag 0x40,
//   counter down by one; bit 1 set too latches the end flag 0x80. So of the
//   four writes of a half-full count pass (0 to 0x10, 0 to 0x12, 0x80 to
//   0x10, 3 to 0x12) only the last samples.
// - The counter 0x0E loads 32 bits from two writes, low word first (as the
//   VX-410's sample counter), and reads its low 16 bits: preset with 0xFFFF
//   twice, it reads 0xFFFF - k after k samplings. 0x0C takes two writes
//   alike (0x10, 0 before each sampling set-up; 0xFFFF twice before the
//   count) but nothing a program reads depends on it, so the bench keeps
//   nothing of it.
// - Status bits: 0x01 not empty, 0x02 below half (fewer than half the FIFO's
//   samples), 0x04 not full, 0x40 start, 0x80 end; writing 0x18: 0x40/0x80
//   clear their flags, 0x01 empties the FIFO. A healthy board thus reads
//   0x06 after the reset, 0x47 after the first sampling, 0xC7 after the
//   second (the reset read before it leaves one sample), 0x07 after the
//   end-flag clear and 0x06 after the FIFO clear; in the half-full count the
//   pass with sampling count n has seen n + 1 samplings, so a 1024-sample
//   FIFO is half full at n = 511, when the counter reads 0xFFFF - 512 =
//   0xFFFE - n.
#include "board_parts.h"

namespace regio {

namespace {

namespace dx510_map {
// clang-format off
constexpr int32_t kData     = 0x00;  // R
constexpr int32_t kSwitch   = 0x08;  // R
constexpr int32_t kRegister0C = 0x0C;  // W
constexpr int32_t kCounter  = 0x0E;  // R/W
constexpr int32_t kControl  = 0x10;  // R/W
constexpr int32_t kSampling = 0x12;  // W
constexpr int32_t kStatus   = 0x18;  // R
constexpr int32_t kClear    = 0x18;  // W
constexpr int32_t kBoardId  = 0x1E;  // R; writes change nothing
// clang-format on
}  // namespace dx510_map

constexpr uint16_t kSamplingEnabled = 0x80;  // register 0x10
constexpr uint16_t kSampleBit = 0x01;        // register 0x12
constexpr uint16_t kEndBit = 0x02;
constexpr uint16_t kEmptyBit = 0x01;  // register 0x18

}  // namespace

int32_t dx510_status_offset() { return dx510_map::kStatus; }

uint16_t dx510_read(Board& b, int32_t offset) {
  using namespace dx510_map;
  switch (offset) {
    case kData: return pop_sample(b);
    case kSwitch: return b.setup->switch_value;
    case kCounter: return static_cast<uint16_t>(b.dx_counter);
    case kControl: return b.dx_control;
    case kStatus: return b.status();
    case kBoardId: reset_read(b); return board_id(b);
    default: return no_register(b, kOpen16);
  }
}

void dx510_write(Board& b, int32_t offset, uint32_t value) {
  using namespace dx510_map;
  const uint16_t v = static_cast<uint16_t>(value & 0xFFFF);
  switch (offset) {
    case kCounter:
      b.counter_parts[b.counter_index] = v;
      b.counter_index = static_cast<uint8_t>((b.counter_index + 1) % 2);
      if (b.counter_index == 0) b.dx_counter = b.counter_parts[0] | (b.counter_parts[1] << 16);
      break;
    case kControl: b.dx_control = v; break;
    case kSampling:
      if ((v & kSampleBit) != 0 && b.dx_control == kSamplingEnabled) {
        convert(b, 1, manual_timing(b));
        ++b.tail_scan;
        --b.dx_counter;
        b.latched |= kDxStartFlag;
        if ((v & kEndBit) != 0) b.latched |= kDxEndFlag;
      }
      break;
    case kClear:
      b.latched = static_cast<uint16_t>(b.latched & ~(v & (kDxStartFlag | kDxEndFlag)));
      if ((v & kEmptyBit) != 0) empty_store(b);
      break;
    case kRegister0C:
    case kBoardId: break;
    default: no_register(b, 0); break;
  }
}

}  // namespace regio
