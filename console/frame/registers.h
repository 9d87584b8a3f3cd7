// Register maps of the analog-input boards and of the DX-510.
//
// Three layouts for the analog-input boards: the byte register map (VX-424,
// VX-424B, VX-420, VX-416, VX-422, VX-428, HM-236, HM-232, HM-234), the word
// register map (VX-412, VX-414, VX-418, VX-426, HM-230) and the VX-410's own
// map. Offsets are from the board I/O base; a read and a write at one offset
// may reach two different registers, so each register carries its direction,
// and every access that a program's row names is checked against it when the
// row compiles (wr, rd).
#pragma once

#include <cstdint>

namespace regs {

enum class Direction : uint8_t {
  None,  // the layout has no such register
  Read,
  Write,
  ReadWrite,
};

// Every register of a board is reached with one access width (byte boards:
// ReadByte, WriteByte, ReadByteBlock; the others the word calls).
enum class Width : uint8_t { Byte, Word };

enum class Layout : uint8_t { Byte, Word, Vx410, Dx510 };

constexpr Width width_of(Layout layout) { return layout == Layout::Byte ? Width::Byte : Width::Word; }

struct Register {
  int32_t offset;
  Direction direction;
  Layout layout;
};

constexpr bool readable(Register reg) {
  return reg.direction == Direction::Read || reg.direction == Direction::ReadWrite;
}
constexpr bool writable(Register reg) {
  return reg.direction == Direction::Write || reg.direction == Direction::ReadWrite;
}

// One register access of a program's row: a write of a value, or a read
// whose value is not used.
struct Access {
  bool write;
  Register reg;
  int32_t value;
};

consteval Access wr(Register reg, int32_t value) {
  if (!writable(reg)) throw "a write to a register that cannot be written";
  return {true, reg, value};
}

consteval Access rd(Register reg) {
  if (!readable(reg)) throw "a read of a register that cannot be read";
  return {false, reg, 0};
}

constexpr Register reads(int32_t offset, Layout layout) { return {offset, Direction::Read, layout}; }
constexpr Register writes(int32_t offset, Layout layout) { return {offset, Direction::Write, layout}; }
constexpr Register both(int32_t offset, Layout layout) { return {offset, Direction::ReadWrite, layout}; }
constexpr Register absent(Layout layout) { return {-1, Direction::None, layout}; }

// clang-format off
namespace byte_map {
constexpr Layout kLayout = Layout::Byte;
constexpr Register kData            = reads (0x00, kLayout);  // FIFO; a sample is two reads, low byte first
constexpr Register kChannel         = writes(0x00, kLayout);  // last channel to scan (VX-428, HM-236: two writes, low first)
constexpr Register kRegister02      = writes(0x02, kLayout);  // VX-424B: 0x01 before each conversion run
constexpr Register kSamplingControl = writes(0x03, kLayout);
constexpr Register kStatus          = reads (0x05, kLayout);
constexpr Register kFlagClear       = writes(0x05, kLayout);  // a 1 bit clears the latched bit in that position
constexpr Register kManualSampling  = reads (0x06, kLayout);  // a read starts one conversion
constexpr Register kBoardId         = reads (0x07, kLayout);  // also the reset read
constexpr Register kClockSelect     = writes(0x08, kLayout);
constexpr Register kMemoryCount     = reads (0x08, kLayout);  // HM-236/232/234: four reads, lowest byte first
constexpr Register kDivider         = writes(0x09, kLayout);  // paired-count divider, four bytes
constexpr Register kBoardSwitch     = reads (0x0B, kLayout);
constexpr Register kTwinWrite       = writes(0x0B, kLayout);  // HM-232, HM-234 identification
constexpr Register kTwinRead        = both  (0x0C, kLayout);  // HM-232, HM-234 identification
constexpr Register kRegister0D      = writes(0x0D, kLayout);  // VX-428, HM-236: 0x00 after the clock select
constexpr Register kTwinInvert      = both  (0x0E, kLayout);  // HM-236 identification
// sampling control values
constexpr int32_t kStartPaced = 0x81;
constexpr int32_t kStop = 0x00;
}  // namespace byte_map

namespace word_map {
constexpr Layout kLayout = Layout::Word;
constexpr Register kData            = reads (0x00, kLayout);  // FIFO; one word per sample
constexpr Register kChannel         = writes(0x00, kLayout);  // last channel, or (VX-412, VX-414) the channel list
constexpr Register kRegister04      = writes(0x04, kLayout);  // VX-414: 0x0042 before the channel list
constexpr Register kSamplingControl = writes(0x06, kLayout);
constexpr Register kStatus          = reads (0x0A, kLayout);
constexpr Register kFlagClear       = writes(0x0A, kLayout);
constexpr Register kManualSampling  = reads (0x0C, kLayout);
constexpr Register kBoardId         = reads (0x0E, kLayout);  // also the reset read
constexpr Register kClockSelect     = writes(0x10, kLayout);
constexpr Register kMemoryCount     = reads (0x10, kLayout);  // HM-230: low 16 bits, then high 16 bits
constexpr Register kDivider         = writes(0x12, kLayout);  // paired-count (VX-412, VX-414) or 32-bit
constexpr Register kBoardSwitch     = reads (0x16, kLayout);  // VX-418, HM-230
constexpr Register kTwinWriteBack   = both  (0x1E, kLayout);  // HM-230 identification
constexpr uint16_t kMemorySizeBit = 0x8000;                  // in kTwinWriteBack: the 16M-word version
// sampling control values
constexpr int32_t kStartPaced = 0x0081;
constexpr int32_t kStop = 0x0000;
}  // namespace word_map

namespace vx410_map {
constexpr Layout kLayout = Layout::Vx410;
constexpr Register kData            = reads (0x00, kLayout);
constexpr Register kChannel         = writes(0x00, kLayout);  // successive writes build the channel list
constexpr Register kTriggerControl  = writes(0x06, kLayout);
constexpr Register kSamplingControl = writes(0x08, kLayout);
constexpr Register kManualSampling  = reads (0x08, kLayout);
constexpr Register kStatus          = reads (0x0A, kLayout);
constexpr Register kFlagClear       = writes(0x0A, kLayout);
constexpr Register kBoardId         = reads (0x0E, kLayout);  // also the reset read
constexpr Register kClockSelect     = writes(0x12, kLayout);
constexpr Register kDivider         = writes(0x14, kLayout);  // 32-bit divider
constexpr Register kSampleCounter   = writes(0x16, kLayout);  // 32-bit count, low word first
constexpr Register kBoardSwitch     = reads (0x1A, kLayout);
// sampling control and trigger control values
constexpr int32_t kStartPaced = 0x0002;
constexpr int32_t kStartCounted = 0x0004;
constexpr int32_t kStop = 0x0000;
constexpr int32_t kTriggerEnable = 0x0080;
constexpr int32_t kTriggerDisable = 0x0000;
}  // namespace vx410_map

// DX-510: every register is a word register.
namespace dx510_map {
constexpr Layout kLayout = Layout::Dx510;
constexpr Register kBoardSwitch     = reads (0x08, kLayout);
constexpr Register kCount0C         = writes(0x0C, kLayout);  // two writes before each set-up
constexpr Register kCounter         = both  (0x0E, kLayout);  // two writes preset it; a read gives its value
constexpr Register kSamplingControl = both  (0x10, kLayout);  // 0x80 or 0, paired with kSamplingStart
constexpr Register kSamplingStart   = writes(0x12, kLayout);  // 1 first sampling, 3 later ones, 0 between
constexpr Register kStatus          = reads (0x18, kLayout);  // low 8 bits: the status value
constexpr Register kStatusClear     = writes(0x18, kLayout);  // 0xC0 clears the end flags, 1 the FIFO
constexpr Register kBoardId         = both  (0x1E, kLayout);  // ID in the low 8 bits; 1 is written before each set-up
}  // namespace dx510_map
// clang-format on

// Status register bits; word programs read 16 of them.
namespace status {
constexpr uint16_t kNotEmpty = 0x01;      // the FIFO holds at least one sample
constexpr uint16_t kBelowHalf = 0x02;     // clear from half full up: a half block can be read
constexpr uint16_t kFull = 0x04;          // latched: paced sampling filled the FIFO or board memory
constexpr uint16_t kBit3 = 0x08;          // latched on some boards after conversions
constexpr uint16_t kClock = 0x20;         // latched on each pacer clock pulse
constexpr uint16_t kSampling = 0x80;      // latched by a conversion
constexpr uint16_t kVx410Masked = 0x100;  // VX-410: masked off every self-test status read
constexpr uint16_t kCounter = 0x200;      // VX-410: a counted run has taken its samples
constexpr uint16_t kVx410Error = 0x400;   // VX-410: an error bit beside the full flag
}  // namespace status

// One layout as the stages use it: its registers by role, the access width
// and the value that starts paced sampling. The stages read these rows
// instead of branching on the layout.
struct Map {
  Layout layout;
  Width width;
  Register data;
  Register channel;
  Register sampling_control;
  Register status;
  Register flag_clear;
  Register manual_sampling;
  Register board_id;  // also the reset read
  Register clock_select;
  Register divider;
  Register memory_count;     // HM boards
  Register trigger_control;  // VX-410
  Register sample_counter;   // VX-410
  int32_t start_paced;
  int32_t stop;
};

// clang-format off
inline constexpr Map kByteMap{byte_map::kLayout, Width::Byte,
    byte_map::kData, byte_map::kChannel, byte_map::kSamplingControl, byte_map::kStatus, byte_map::kFlagClear,
    byte_map::kManualSampling, byte_map::kBoardId, byte_map::kClockSelect, byte_map::kDivider,
    byte_map::kMemoryCount, absent(byte_map::kLayout), absent(byte_map::kLayout),
    byte_map::kStartPaced, byte_map::kStop};
inline constexpr Map kWordMap{word_map::kLayout, Width::Word,
    word_map::kData, word_map::kChannel, word_map::kSamplingControl, word_map::kStatus, word_map::kFlagClear,
    word_map::kManualSampling, word_map::kBoardId, word_map::kClockSelect, word_map::kDivider,
    word_map::kMemoryCount, absent(word_map::kLayout), absent(word_map::kLayout),
    word_map::kStartPaced, word_map::kStop};
inline constexpr Map kVx410Map{vx410_map::kLayout, Width::Word,
    vx410_map::kData, vx410_map::kChannel, vx410_map::kSamplingControl, vx410_map::kStatus, vx410_map::kFlagClear,
    vx410_map::kManualSampling, vx410_map::kBoardId, vx410_map::kClockSelect, vx410_map::kDivider,
    absent(vx410_map::kLayout), vx410_map::kTriggerControl, vx410_map::kSampleCounter,
    vx410_map::kStartPaced, vx410_map::kStop};
// clang-format on

// Every register of a map is of the map's layout and goes the way its role
// goes, or is absent.
consteval bool holds(const Map& m) {
  const Register read_roles[] = {m.data, m.status, m.manual_sampling, m.board_id, m.memory_count};
  const Register write_roles[] = {m.channel, m.sampling_control, m.flag_clear,    m.clock_select,
                                  m.divider, m.trigger_control,  m.sample_counter};
  for (const Register& r : read_roles) {
    if (r.layout != m.layout || (r.direction != Direction::None && !readable(r))) return false;
  }
  for (const Register& r : write_roles) {
    if (r.layout != m.layout || (r.direction != Direction::None && !writable(r))) return false;
  }
  return m.width == width_of(m.layout);
}
static_assert(holds(kByteMap) && holds(kWordMap) && holds(kVx410Map));

// Clock select values and the clocks they choose.
constexpr int32_t kBaseClock = 0x00;
constexpr int32_t kSecondClock = 0x20;

struct Clocks {
  uint32_t base_hz;
  uint32_t second_hz;
};
constexpr Clocks kClocks10MHz{10'000'000, 8'192'000};   // byte map, VX-412, VX-414
constexpr Clocks kClocks40MHz{40'000'000, 32'768'000};  // VX-418, VX-426, HM-230, VX-410

// The pacer rate is the selected clock divided by the division count: N1 x N2
// of a paired-count divider (four bytes: N1 low, N1 high, N2 low, N2 high),
// or the 32-bit count of two words (low, high).
constexpr uint64_t paired_count(uint8_t n1_low, uint8_t n1_high, uint8_t n2_low, uint8_t n2_high) {
  return uint64_t{static_cast<uint16_t>(n1_low | n1_high << 8)} *
         uint64_t{static_cast<uint16_t>(n2_low | n2_high << 8)};
}

constexpr uint32_t count_32(uint16_t low, uint16_t high) { return uint32_t{low} | uint32_t{high} << 16; }

constexpr double pacer_hz(uint32_t clock_hz, uint64_t division_count) {
  return static_cast<double>(clock_hz) / static_cast<double>(division_count);
}

}  // namespace regs
