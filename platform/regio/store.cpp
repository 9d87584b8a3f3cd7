// The sample store: the FIFO, and on the HM boards FIFO and board memory as
// one store of the memory's size.
//
// - The store keeps no samples, only stretches of them: each stretch is a
//   run of samples converted one after another and all kept, and a sample's
//   code is made when it is read, from its sequence number, scan, channel
//   and time. So an HM board's memory costs no memory here.
// - When paced sampling has a sample the full store cannot take, the full
//   flag latches and the samples that do not fit are lost; pacing goes on.
//   (A store filled to the last place without a loss has no full flag.) A
//   manual sampling loses what does not fit without a flag.
// - Every sample converted, kept or lost, takes the board's next sequence
//   number (from 0 at Open_Driver) and its scan number (scans converted so
//   far) and channel; a lost sample takes its numbers with it, so the codes
//   after a loss show the gap. What a data read gives (the bench file's
//   `data`): the scan pattern, scan number mod 16 in the top hexadecimal
//   digit and the channel in the low three (the default); the counting
//   pattern, the sequence number's low 16 bits; or the board's inputs, DC
//   level + sine (and its harmonic) + noise in mV at the scan's conversion
//   time on the virtual clock, through the channel's gain error and offset,
//   as offset binary with 312.5 uV a step (0 mV is 0x8000, clipped
//   to 0 ... 0xFFFF). Channels without an input read 0 mV. The noise is a
//   fixed function of the sequence number and channel, so a run gives the
//   same codes every time. VX-428 channels beyond its expansion boards read
//   0xFFFF.
// - A data read of an empty store gives 0xFFFF (0xFF per byte).
// - Faults of the bench file: a never-full store (`fifo = "never_full"`)
//   keeps one place free and loses what does not fit without latching the
//   full flag. A store that never drains below half (or never empties) gives
//   the sample at its output without removing it once it holds half its
//   capacity (or one sample).
#include <algorithm>
#include <cmath>

#include "board_parts.h"
#include "u128.h"

namespace regio {

namespace {

// Uniform in [-1, 1), the same for the same sequence number on every run
// (splitmix64 of the number).
double noise(uint64_t seq) {
  uint64_t z = seq + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
}

constexpr double kMvPerCode = 0.3125;

// 10^9 ns a second, times the 10^6 of the ppm scale.
constexpr u128 kPeriodScale = u128{1'000'000'000u} * 1'000'000u;

// The conversion time of a stretch's next scan (inputs only): stepped on
// from the scan before by one period, without a division; worked out by one
// where the stretch is read from a scan it has not timed yet.
uint64_t scan_time_ns(Stretch& s) {
  const Timing& t = s.timing;
  if (t.division == 0 || t.rate == 0) return t.t0_ns;
  const uint32_t k = s.scan - t.scan0;
  if (s.timed && s.scan == s.timed_scan + 1 && k != 0) {
    s.scan_rest += t.period_rest;  // both below rate: no overflow
    s.scan_whole += t.period_ns;
    if (s.scan_rest >= t.rate) {
      s.scan_rest -= t.rate;
      ++s.scan_whole;
    }
  } else if (!s.timed || s.scan != s.timed_scan) {
    const u128 offset = static_cast<u128>(k) * t.division * kPeriodScale;
    const u128 whole = offset / t.rate;
    s.scan_whole = static_cast<uint64_t>(whole);
    s.scan_rest = static_cast<uint64_t>(offset - whole * t.rate);
  }
  s.timed = true;
  s.timed_scan = s.scan;
  return t.t0_ns + s.scan_whole;
}

}  // namespace

uint16_t input_sample_code(const Board& b, Stretch& s) {
  static const Input kGrounded{};
  const std::vector<Input>& inputs = b.setup->inputs;
  const Input& in = s.channel < inputs.size() ? inputs[s.channel] : kGrounded;
  return input_code(in, scan_time_ns(s), s.seq, s.channel);
}

uint16_t input_code(const Input& in, uint64_t t_ns, uint64_t seq, uint32_t channel) {
  double mv = analog::level_mv(in, static_cast<double>(t_ns) / 1e6);
  const uint64_t key = seq * kMaxChannels + channel;
  if (in.noise_mv != 0) mv += in.noise_mv * noise(key);
  if (in.noise_rms_mv != 0) mv += in.noise_rms_mv * analog::gaussian(noise(~key), noise(key ^ 0x5555555555555555ULL));
  mv = analog::converted_mv(in, mv);
  const double code = 32768.0 + std::nearbyint(mv / kMvPerCode);
  return static_cast<uint16_t>(std::clamp(code, 0.0, 65535.0));
}

void Stretches::push_back(const Stretch& s) {
  if (size_ == ring_.size()) {
    std::vector<Stretch> grown(ring_.empty() ? 8 : 2 * ring_.size());
    for (size_t i = 0; i < size_; ++i) grown[i] = ring_[(head_ + i) & (ring_.size() - 1)];
    ring_ = std::move(grown);
    head_ = 0;
  }
  ring_[(head_ + size_) & (ring_.size() - 1)] = s;
  ++size_;
}

void conversions_latch(Board& b) {
  b.latched |= kSamplingFlag;
  if (b.model->status_bit3) b.latched |= kBit3;
  if (b.model->map == Map::Vx410) b.latched |= kVx410Conversion;
}

void full_latch(Board& b) {
  b.latched |= kFullFlag;
  if (b.model->map == Map::Vx410 && b.trigger) b.latched |= kBit4;
}

bool convert(Board& b, uint64_t n, const Timing& timing) {
  b.effects |= Board::kActed;
  const uint64_t kept = std::min(n, b.store_limit - b.fill);
  if (kept > 0) {
    bool joined = false;
    if (!b.store.empty()) {
      Stretch& last = b.store.back();
      // It ends where the new samples begin, at channel 0 of scan tail_scan:
      // its end, counted in samples from its next scan, is a whole number of
      // scans (far below 2^32 of them), so one product tells it.
      const uint64_t end = last.channel + last.left;  // just past its last sample
      const uint64_t scans = static_cast<uint32_t>(b.tail_scan - last.scan);
      joined = last.seq + last.left == b.converted && last.timing.id == timing.id && last.scan_len == b.scan_len &&
               end == scans * last.scan_len;
      if (joined) last.left += kept;
    }
    if (!joined) b.store.push_back(Stretch{b.converted, kept, b.tail_scan, 0, b.scan_len, timing});
    b.fill += kept;
  }
  b.converted += n;
  return kept == n;
}

Timing pacer_timing(const Board& b) {
  return Timing{b.pace_start_ns, b.division, b.pace_rate, b.pace_scan0, b.pace_timing, b.period_ns, b.period_rest};
}

Timing manual_timing(Board& b) { return Timing{b.now_ns, 0, 0, b.tail_scan, ++b.timings}; }

void store_paced(Board& b, uint64_t scans) {
  // Saturated: the sequence of a run that long is past any store anyway.
  uint64_t n = 0;
  if (__builtin_mul_overflow(scans, uint64_t{b.scan_len}, &n)) n = UINT64_MAX;
  // A never-full store loses what it cannot take without a flag.
  if (!convert(b, n, pacer_timing(b)) && b.store_limit == b.capacity) full_latch(b);
  b.tail_scan += static_cast<uint32_t>(scans);
}

void empty_store(Board& b) {
  b.fill = 0;
  b.store.clear();
}

}  // namespace regio
