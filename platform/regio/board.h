// One board on the bench while the driver is open: its registers, pacer and
// FIFO, following the bench's virtual clock.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bench.h"

namespace regio {

// Status bits of the byte, word and VX-410 maps.
inline constexpr uint16_t kNotEmpty = 0x01;
inline constexpr uint16_t kBelowHalf = 0x02;
inline constexpr uint16_t kFullFlag = 0x04;
inline constexpr uint16_t kBit3 = 0x08;
inline constexpr uint16_t kBit4 = 0x10;
inline constexpr uint16_t kClockFlag = 0x20;
inline constexpr uint16_t kSamplingFlag = 0x80;
inline constexpr uint16_t kCounterFlag = 0x200;
inline constexpr uint16_t kVx410Conversion = 0x100;  // VX-410: latched by every conversion

// Status bits of the DX-510 (not empty and below half as above).
inline constexpr uint16_t kDxNotFull = 0x04;
inline constexpr uint16_t kDxStartFlag = 0x40;
inline constexpr uint16_t kDxEndFlag = 0x80;

// When the scans of a stretch were converted: scan s at t0_ns + (s - scan0)
// * division x 10^15 / rate ns (rounded down), or every scan at t0_ns when
// division is 0.
struct Timing {
  uint64_t t0_ns = 0;
  uint64_t division = 0;
  uint64_t rate = 0;  // clock Hz x (10^6 + its error in ppm)
  uint32_t scan0 = 0;
  uint64_t id = 0;           // one per pacer start, division change or manual sampling
  uint64_t period_ns = 0;    // division x 10^15 / rate, whole ...
  uint64_t period_rest = 0;  // ... and the rest, in 1 / rate ns
};

// A run of samples in the store, converted one after another and all kept.
struct Stretch {
  uint64_t seq = 0;   // sequence number of its next sample
  uint64_t left = 0;  // its samples still in the store
  uint32_t scan = 0;  // scan and channel of its next sample
  uint32_t channel = 0;
  uint32_t scan_len = 1;
  Timing timing;
  // Boards with inputs: the conversion time of scan timed_scan since t0_ns,
  // whole ns and the rest in 1 / rate ns, stepped on scan by scan as the
  // samples are read.
  bool timed = false;
  uint32_t timed_scan = 0;
  uint64_t scan_whole = 0;
  uint64_t scan_rest = 0;
};

// The store's stretches, oldest first: a ring that grows when it must and
// then keeps its room, so a running board allocates nothing.
class Stretches {
 public:
  bool empty() const { return size_ == 0; }
  Stretch& front() { return ring_[head_]; }
  Stretch& back() { return ring_[(head_ + size_ - 1) & (ring_.size() - 1)]; }
  void pop_front() {
    head_ = (head_ + 1) & (ring_.size() - 1);
    --size_;
  }
  void push_back(const Stretch& s);
  void clear() { head_ = size_ = 0; }

 private:
  std::vector<Stretch> ring_;  // size 0 or a power of two
  size_t head_ = 0;
  size_t size_ = 0;
};

struct Board {
  const Model* model = nullptr;  // nullptr: empty slot
  const BoardSetup* setup = nullptr;
  bool started = false;

  // Fixed at reset (quick_reads() in board.cpp), for the reads that every
  // poll and every drain makes. status_at: the layout's status register,
  // which Board::read answers from status() while no override applies.
  // quick_samples: a data read takes a pattern or counting sample of a store
  // with no fault on its reads and no override, so the driver may take it
  // itself. quick_status and quick_data: the offsets the driver's quick read
  // takes, by access width (1: a byte access; the other width never matches).
  static constexpr int64_t kNoQuick = INT64_MIN;  // no offset
  int64_t status_at = kNoQuick;
  bool quick_samples = false;
  int64_t quick_status[2] = {kNoQuick, kNoQuick};
  int64_t quick_data[2] = {kNoQuick, kNoQuick};
  Data data = Data::Pattern;        // the bench file's `data`
  uint16_t status_high = 0;         // the word map's constant high byte
  uint16_t status_not_full = 0;     // DX-510: its not-full bit
  uint16_t status_mask = 0xFFFF;    // the register's width
  bool below_half_on_full = false;  // VX-412, VX-414: the below-half bit reads 1 under the full flag

  // Twin-model identification latch (HM boards).
  uint16_t twin_latch = 0;

  // Channel programming: a scan converts channels 0 to scan_len - 1.
  uint32_t scan_len = 1;
  uint32_t channel_limit = UINT32_MAX;  // VX-428: channels on its expansion boards
  bool channel_high_next = false;       // two-byte channel register: next write is the high byte
  uint16_t channel_low = 0;
  bool list_restart = true;  // list boards: the next entry starts a new list

  // Pacer. Pulse k comes at pace_start_ns + ceil(k x division x 10^15 /
  // pace_rate) ns; the period is kept as period_ns + period_rest /
  // pace_rate, and the time of the next pulse is stepped on from pulse to
  // pulse, so that a poll that meets one pulse divides nothing.
  uint8_t clock_select = 0;
  uint8_t divider_index = 0;
  uint16_t divider_parts[4]{};
  uint64_t division = 0;  // the division count last completed
  bool sampling = false;  // sampling control says run
  bool trigger = false;   // VX-410 trigger control
  bool counted = false;   // VX-410: a counted run
  uint32_t counter_parts[2]{};
  uint8_t counter_index = 0;
  uint32_t counted_left = 0;            // samples the counted run still takes
  bool pacing = false;                  // pulses are coming
  uint64_t pace_start_ns = 0;           // time of pulse 0
  uint64_t pace_rate = 0;               // clock Hz x (10^6 + its error in ppm)
  uint64_t period_ns = 0;               // division x 10^15 / pace_rate, whole ...
  uint64_t period_rest = 0;             // ... and the rest, in 1 / pace_rate ns
  uint64_t pulses = 0;                  // pulses made since pace_start_ns
  uint64_t next_pulse_ns = UINT64_MAX;  // when pulse number `pulses` comes; UINT64_MAX: never, or not pacing
  uint64_t next_whole = 0;              // pulse `pulses` x the period: whole ns since pace_start_ns ...
  uint64_t next_rest = 0;               // ... and the rest, in 1 / pace_rate ns
  uint32_t pace_scan0 = 0;              // pulse k converts scan pace_scan0 + k
  uint64_t pace_timing = 0;             // Timing id of the pulses
  // FIFO (on the HM boards, FIFO and board memory as one store). The store
  // keeps no samples, only stretches of them: each stretch is a run of
  // samples converted one after another and all kept, and a sample's code is
  // made when it is read, from its sequence number, scan, channel and time.
  uint64_t capacity = 0;
  uint64_t fill = 0;
  uint64_t store_limit = 0;  // the fill sampling stops at: capacity, less the places a faulty store keeps free
  uint64_t stuck_fill = 0;   // a fill at which reads give the output sample without removing it; 0: none
  Stretches store;
  uint32_t tail_scan = 0;       // scans converted so far
  uint64_t converted = 0;       // samples converted so far: the next sequence number
  uint64_t half = 0;            // half the capacity: the below-half bit reads 1 under it
  uint64_t now_ns = 0;          // time of the access being answered
  uint64_t timings = 0;         // Timing ids handed out
  uint16_t latched = 0;         // latched status bits
  bool data_high_next = false;  // byte map: next data read is the high byte
  uint8_t data_high = 0xFF;

  // Memory count register: successive reads give successive parts.
  uint8_t memory_part = 0;
  uint32_t memory_latched = 0;

  // What the access being answered did, besides its value: kActed, it
  // changed the board (took a sample, converted, reset, moved a register
  // sequence on), so it was no busy poll; kNoRegister, it reached an offset
  // the board's layout has no register at.
  static constexpr uint8_t kActed = 0x01;
  static constexpr uint8_t kNoRegister = 0x02;
  uint8_t effects = 0;

  // DX-510.
  uint16_t dx_control = 0;  // register 0x10
  uint32_t dx_counter = 0;  // register 0x0E, loaded through counter_parts

  // Read overrides of the bench file, found by offset without a search
  // (last: the fields above are the ones every access reads).
  struct Override {
    const ReadOverride* rule;
    uint32_t reads = 0;  // reads of the register so far
  };
  std::array<uint16_t, 256> override_at{};  // 0: none, else index + 1 into overrides
  std::vector<Override> overrides;

  void reset(const Model* m, const BoardSetup* s);
  // One register read or write at now_ns, of the board's own width.
  uint16_t read(int32_t offset, uint64_t now_ns);
  void write(int32_t offset, uint32_t value, uint64_t now_ns);
  // count reads of one register into buffer, step_ns apart from now_ns.
  void read_block(int32_t offset, uint8_t* bytes, uint16_t* words, int32_t count, uint64_t now_ns, uint64_t step_ns);
  // When the board next changes by itself (a pacer pulse); UINT64_MAX: never.
  uint64_t next_event_ns() const { return next_pulse_ns; }
  // What the status register reads now.
  uint16_t status() const {
    uint16_t s = latched | status_high;
    if (fill > 0) s |= kNotEmpty;
    if (fill < half || (below_half_on_full && (latched & kFullFlag) != 0)) s |= kBelowHalf;
    if (fill < capacity) s |= status_not_full;
    return s & status_mask;
  }

 private:
  uint16_t read_register(int32_t offset);
};

inline void stop_pacing(Board& b) {
  b.pacing = false;
  b.next_pulse_ns = UINT64_MAX;
}

// Makes the pulses that are due by now_ns (called only when one is due).
void pulses_until(Board& b, uint64_t now_ns);

inline void catch_up(Board& b, uint64_t now_ns) {
  if (now_ns >= b.next_pulse_ns) [[unlikely]]  // UINT64_MAX while not pacing
    pulses_until(b, now_ns);
}

// The status read, the one that every poll makes, answered here; the others
// through the layout.
inline uint16_t Board::read(int32_t offset, uint64_t now) {
  now_ns = now;
  catch_up(*this, now);
  if (int64_t{offset} == status_at) return status();
  return read_register(offset);
}

// The value the data register gives for a channel of a scan, in the scan
// pattern: scan number in the top digit, channel in the low three, easy to
// read in a dump.
inline uint16_t sample_code(uint32_t scan, uint32_t channel) {
  return static_cast<uint16_t>(((scan & 0xF) << 12) | (channel & 0xFFF));
}

// The code of an input at a time (offset binary, 312.5 uV a step); the noise
// follows the sample's sequence number.
uint16_t input_code(const Input& input, uint64_t t_ns, uint64_t seq, uint32_t channel);
// The code of a stretch's next sample on a board with inputs.
uint16_t input_sample_code(const Board& b, Stretch& s);

// The code of a stretch's next sample in the scan or counting pattern.
inline uint16_t pattern_code(const Board& b, const Stretch& s) {
  if (s.channel >= b.channel_limit) return 0xFFFF;  // a VX-428 channel beyond its expansion boards
  return b.data == Data::Counting ? static_cast<uint16_t>(s.seq) : sample_code(s.scan, s.channel);
}

// Removes the sample at the store's output, of stretch s at its front.
inline void take_sample(Board& b, Stretch& s) {
  b.effects |= Board::kActed;
  --b.fill;
  ++s.seq;
  if (++s.channel >= s.scan_len) {
    s.channel = 0;
    ++s.scan;
  }
  if (--s.left == 0) b.store.pop_front();
}

// The sample at the store's output, removed (0xFFFF when it is empty; a
// faulty FIFO may keep it). Every data read of a word layout is this alone.
inline uint16_t pop_sample(Board& b) {
  if (b.fill == 0) return 0xFFFF;
  Stretch& s = b.store.front();
  const uint16_t code =
      b.data == Data::Inputs && s.channel < b.channel_limit ? input_sample_code(b, s) : pattern_code(b, s);
  if (b.fill == b.stuck_fill) return code;  // the faulty FIFO keeps its output sample
  take_sample(b, s);
  return code;
}

// The data read of a board with quick_samples: pop_sample() without the
// inputs and the stuck store, which such a board has not.
inline uint16_t quick_sample(Board& b) {
  if (b.fill == 0) return 0xFFFF;
  Stretch& s = b.store.front();
  const uint16_t code = pattern_code(b, s);
  take_sample(b, s);
  return code;
}

// What the driver's quick read makes of a read of a width at an offset.
enum class Quick : uint8_t { None, Status, Data };

template <bool kByte>
inline Quick quick_read_of(const Board& b, int32_t offset) {
  if (int64_t{offset} == b.quick_status[kByte]) return Quick::Status;
  if (int64_t{offset} == b.quick_data[kByte]) return Quick::Data;
  return Quick::None;
}

}  // namespace regio
