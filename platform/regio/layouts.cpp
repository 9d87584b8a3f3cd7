// The register layouts of the analog-input boards: the byte map, the word
// map and the VX-410's. Each layout names its own offsets here, from the
// boards' register maps, apart from the programs' names for them: the bench
// checks the programs, it does not share their header.
//
// - The reset read (a read of the board ID register) stops paced sampling,
//   empties the FIFO (and board memory), clears every latched status bit and
//   restarts the channel list, the two-byte channel register, the divider and
//   memory count sequences. It keeps the channel count, clock select,
//   division count and the twin-model latch.
// - The manual sampling register converts one scan at once. The reset read
//   before it stops a pacer left running, so a read of the manual sampling
//   register after a reset read puts exactly one scan into the FIFO.
// - List boards (VX-412, VX-414, VX-410) scan channels 0 up to the highest
//   channel entered since the list was restarted; an entry of channel 0
//   restarts it. The lists the programs write are ascending from 0, so this
//   is the list they load; a single entry N scans channels 0 to N.
// - On the byte map a sample is two data reads: the low byte read takes the
//   sample, the high byte read gives its other half.
// - The word map's status register reads 0x12 in its high byte, a constant
//   of the board that programs must mask off (the model's `status_high`).
//   On VX-412 and VX-414 the below-half bit reads 1 while the full flag is
//   latched, whatever the fill (after a full sampling they read 0xA7, after
//   the flag clear 0x01). On the VX-410, bit 0x100 latches with every
//   conversion, like the sampling flag, and a flag clear with 0x100 in it
//   clears it; status bit 4 sets with the full flag while the trigger is on
//   and clears when the trigger is written 0.
// - HM boards: the memory count register gives the words behind the output
//   register (the store's fill less the word the not-empty bit shows); the
//   HM-230-8MW counts two per word. Four (or two) successive reads give its
//   parts; the count is taken at the first of them. The bench file's
//   `memory_count` is what it counts, whatever the store holds.
// - Twin-model registers: HM-236 byte 0x0E is a read/write latch; HM-232 and
//   HM-234 byte 0x0C reads the complement of the last byte written to 0x0B;
//   HM-230 word 0x1E reads the memory size bit (0x8000 on the 16M-word
//   version) and the complement of the low 15 bits last written. On the VX
//   model of each pair these offsets hold nothing: reads give 0xFF / 0xFFFF
//   and writes are lost. VX-426 has the board number switch at word 0x16,
//   as its HM-230 twin.
// - Registers 0x02 (VX-424B), 0x0D (VX-428, HM-236) and 0x04 (VX-414) take
//   their writes and change nothing a program can see.
// - An offset a layout has no register at reads 0xFF (byte map) or 0xFFFF,
//   ignores writes, and is marked in the trace.
#include <algorithm>

#include "board_parts.h"

namespace regio {

namespace {

namespace byte_map {
// clang-format off
constexpr int32_t kData            = 0x00;  // R
constexpr int32_t kChannel         = 0x00;  // W
constexpr int32_t kRegister02      = 0x02;  // W
constexpr int32_t kSamplingControl = 0x03;  // W
constexpr int32_t kStatus          = 0x05;  // R
constexpr int32_t kFlagClear       = 0x05;  // W
constexpr int32_t kManualSampling  = 0x06;  // R
constexpr int32_t kBoardId         = 0x07;  // R
constexpr int32_t kMemoryCount     = 0x08;  // R
constexpr int32_t kClockSelect     = 0x08;  // W
constexpr int32_t kDivider         = 0x09;  // W
constexpr int32_t kSwitch          = 0x0B;  // R
constexpr int32_t kTwinWrite       = 0x0B;  // W
constexpr int32_t kTwinLoop        = 0x0C;  // R/W
constexpr int32_t kRegister0D      = 0x0D;  // W
constexpr int32_t kTwinLatch       = 0x0E;  // R/W
// clang-format on
}  // namespace byte_map

namespace word_map {
// clang-format off
constexpr int32_t kData            = 0x00;  // R
constexpr int32_t kChannel         = 0x00;  // W
constexpr int32_t kRegister04      = 0x04;  // W
constexpr int32_t kSamplingControl = 0x06;  // W
constexpr int32_t kStatus          = 0x0A;  // R
constexpr int32_t kFlagClear       = 0x0A;  // W
constexpr int32_t kManualSampling  = 0x0C;  // R
constexpr int32_t kBoardId         = 0x0E;  // R
constexpr int32_t kMemoryCount     = 0x10;  // R
constexpr int32_t kClockSelect     = 0x10;  // W
constexpr int32_t kDivider         = 0x12;  // W
constexpr int32_t kSwitch          = 0x16;  // R
constexpr int32_t kTwin            = 0x1E;  // R/W
// clang-format on
}  // namespace word_map

namespace vx410_map {
// clang-format off
constexpr int32_t kData            = 0x00;  // R
constexpr int32_t kChannel         = 0x00;  // W
constexpr int32_t kTriggerControl  = 0x06;  // W
constexpr int32_t kManualSampling  = 0x08;  // R
constexpr int32_t kSamplingControl = 0x08;  // W
constexpr int32_t kStatus          = 0x0A;  // R
constexpr int32_t kFlagClear       = 0x0A;  // W
constexpr int32_t kBoardId         = 0x0E;  // R
constexpr int32_t kClockSelect     = 0x12;  // W
constexpr int32_t kDivider         = 0x14;  // W
constexpr int32_t kSampleCounter   = 0x16;  // W
constexpr int32_t kSwitch          = 0x1A;  // R
// clang-format on
}  // namespace vx410_map

constexpr uint16_t kMemorySizeBit = 0x8000;  // HM-230 word 0x1E: the 16M-word version

void channel_write(Board& b, uint32_t value) {
  switch (b.model->channels) {
    case Channels::Last: b.scan_len = (value & (byte_wide(*b.model) ? 0xFFu : 0xFFFFu)) + 1; break;
    case Channels::LastTwoByte:
      if (!b.channel_high_next) {
        b.channel_low = static_cast<uint16_t>(value & 0xFF);
      } else {
        b.scan_len = (b.channel_low | ((value & 0xFF) << 8)) + 1;
      }
      b.channel_high_next = !b.channel_high_next;
      break;
    case Channels::List: {
      const uint32_t channel = value & 0xFF;  // VX-412/414 carry the channel in both bytes
      if (channel == 0 || b.list_restart)
        b.scan_len = channel + 1;
      else
        b.scan_len = std::max(b.scan_len, channel + 1);
      b.list_restart = false;
      break;
    }
    case Channels::None: break;
  }
}

uint32_t memory_count(const Board& b) {
  if (b.setup->memory_count_fault) return b.setup->memory_count;
  const uint64_t behind = b.fill == 0 ? 0 : b.fill - 1;
  const uint64_t count = b.model->memory_count == MemoryCount::TwoWordsHalf ? behind * 2 : behind;
  return static_cast<uint32_t>(count);
}

uint16_t memory_count_read(Board& b) {
  b.effects |= Board::kActed;
  if (b.memory_part == 0) b.memory_latched = memory_count(b);
  uint16_t part;
  if (b.model->memory_count == MemoryCount::FourBytes) {
    part = static_cast<uint16_t>((b.memory_latched >> (8 * b.memory_part)) & 0xFF);
    b.memory_part = static_cast<uint8_t>((b.memory_part + 1) % 4);
  } else {
    part = static_cast<uint16_t>((b.memory_latched >> (16 * b.memory_part)) & 0xFFFF);
    b.memory_part = static_cast<uint8_t>((b.memory_part + 1) % 2);
  }
  return part;
}

void flag_clear(Board& b, uint32_t value) { b.latched = static_cast<uint16_t>(b.latched & ~value); }

}  // namespace

uint16_t board_id(const Board& b) { return b.setup->id_fault ? b.setup->board_id : b.model->board_id; }

void reset_read(Board& b) {
  b.effects |= Board::kActed;
  b.sampling = false;
  b.counted = false;
  stop_pacing(b);
  b.trigger = false;
  empty_store(b);
  b.latched = 0;
  b.list_restart = true;
  b.channel_high_next = false;
  b.divider_index = 0;
  b.counter_index = 0;  // also the DX-510 counter load
  b.memory_part = 0;
  b.data_high_next = false;
}

// --- byte map --------------------------------------------------------------

uint16_t byte_read(Board& b, int32_t offset) {
  using namespace byte_map;
  const Model& m = *b.model;
  switch (offset) {
    case kData: {
      b.effects |= Board::kActed;  // even a high byte read moves the register on
      if (b.data_high_next) {
        b.data_high_next = false;
        return b.data_high;
      }
      const uint16_t sample = pop_sample(b);
      b.data_high = static_cast<uint8_t>(sample >> 8);
      b.data_high_next = true;
      return sample & 0xFF;
    }
    case kStatus: return b.status();
    case kManualSampling: manual_sampling(b); return 0;
    case kBoardId: reset_read(b); return board_id(b) & 0xFF;
    case kMemoryCount:
      if (m.memory_count == MemoryCount::FourBytes) return memory_count_read(b);
      return kOpen8;
    case kSwitch: return b.setup->switch_value & 0xFF;
    case kTwinLoop:
      if (m.twin == Twin::Loop0B0C && m.hm) return static_cast<uint16_t>(~b.twin_latch & 0xFF);
      return kOpen8;
    case kTwinLatch:
      if (m.twin == Twin::Invert0E && m.hm) return b.twin_latch & 0xFF;
      return kOpen8;
    default: return no_register(b, kOpen8);
  }
}

void byte_write(Board& b, int32_t offset, uint32_t value, uint64_t now_ns) {
  using namespace byte_map;
  const Model& m = *b.model;
  const uint32_t v = value & 0xFF;
  switch (offset) {
    case kChannel: channel_write(b, v); break;
    case kSamplingControl: sampling_control(b, (v & 0x81) == 0x81, false, now_ns); break;
    case kFlagClear: flag_clear(b, v); break;
    case kClockSelect: clock_select_write(b, v); break;
    case kDivider: divider_write(b, v, now_ns); break;
    case kTwinWrite:
      if (m.twin == Twin::Loop0B0C && m.hm) b.twin_latch = static_cast<uint16_t>(v);
      break;
    case kTwinLatch:
      if (m.twin == Twin::Invert0E && m.hm) b.twin_latch = static_cast<uint16_t>(v);
      break;
    case kRegister02:
    case kTwinLoop:
    case kRegister0D: break;
    default: no_register(b, 0); break;
  }
}

// --- word map --------------------------------------------------------------

uint16_t word_read(Board& b, int32_t offset) {
  using namespace word_map;
  const Model& m = *b.model;
  switch (offset) {
    case kData: return pop_sample(b);
    case kStatus: return b.status();
    case kManualSampling: manual_sampling(b); return 0;
    case kBoardId: reset_read(b); return board_id(b);
    case kMemoryCount:
      if (m.memory_count == MemoryCount::TwoWords || m.memory_count == MemoryCount::TwoWordsHalf) {
        return memory_count_read(b);
      }
      return kOpen16;
    case kSwitch:
      if (m.switch_offset == kSwitch) return b.setup->switch_value;
      return kOpen16;
    case kTwin:
      if (m.twin == Twin::Word1E && m.hm) {
        const uint16_t size_bit = m.memory_words >= k16MW ? kMemorySizeBit : 0;
        return static_cast<uint16_t>(size_bit | (~b.twin_latch & 0x7FFF));
      }
      return kOpen16;
    default: return no_register(b, kOpen16);
  }
}

void word_write(Board& b, int32_t offset, uint32_t value, uint64_t now_ns) {
  using namespace word_map;
  const Model& m = *b.model;
  const uint32_t v = value & 0xFFFF;
  switch (offset) {
    case kChannel: channel_write(b, v); break;
    case kSamplingControl: sampling_control(b, (v & 0x81) == 0x81, false, now_ns); break;
    case kFlagClear: flag_clear(b, v); break;
    case kClockSelect: clock_select_write(b, v); break;
    case kDivider: divider_write(b, v, now_ns); break;
    case kTwin:
      if (m.twin == Twin::Word1E && m.hm) b.twin_latch = static_cast<uint16_t>(v);
      break;
    case kRegister04: break;
    default: no_register(b, 0); break;
  }
}

// --- VX-410 map -------------------------------------------------------------

uint16_t vx410_read(Board& b, int32_t offset) {
  using namespace vx410_map;
  switch (offset) {
    case kData: return pop_sample(b);
    case kManualSampling: manual_sampling(b); return 0;
    case kStatus: return b.status();
    case kBoardId: reset_read(b); return board_id(b);
    case kSwitch: return b.setup->switch_value;
    default: return no_register(b, kOpen16);
  }
}

void vx410_write(Board& b, int32_t offset, uint32_t value, uint64_t now_ns) {
  using namespace vx410_map;
  const uint32_t v = value & 0xFFFF;
  switch (offset) {
    case kChannel: channel_write(b, v); break;
    case kTriggerControl:
      b.trigger = (v & 0x80) != 0;
      if (!b.trigger) b.latched = static_cast<uint16_t>(b.latched & ~kBit4);
      if (!b.trigger) stop_pacing(b);
      pacer_update(b, now_ns);
      break;
    case kSamplingControl:
      if (v == 0x02)
        sampling_control(b, true, false, now_ns);
      else if (v == 0x04)
        sampling_control(b, true, true, now_ns);
      else
        sampling_control(b, false, false, now_ns);
      break;
    case kFlagClear: flag_clear(b, v); break;
    case kClockSelect: clock_select_write(b, v); break;
    case kDivider: divider_write(b, v, now_ns); break;
    case kSampleCounter:
      b.counter_parts[b.counter_index] = v;
      b.counter_index = static_cast<uint8_t>((b.counter_index + 1) % 2);
      break;
    default: no_register(b, 0); break;
  }
}

// Each layout's status register, for the driver's quick status read.
int32_t status_offset(Map map) {
  switch (map) {
    case Map::Byte: return byte_map::kStatus;
    case Map::Word: return word_map::kStatus;
    case Map::Vx410: return vx410_map::kStatus;
    case Map::Dx510: return dx510_status_offset();
  }
  return -1;
}

}  // namespace regio
