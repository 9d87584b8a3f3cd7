// The pacer and the clocks behind it.
//
// - The first pacer pulse comes at the start write, then one every
//   division / clock seconds. Each pulse latches the clock flag and converts
//   one scan: every sample latches the sampling flag (and status bit 3 on the
//   boards that raise it). A clock select written while pacing takes effect
//   at the next start.
// - A division count of 0 gives no pulses. A division count completed while
//   pacing takes effect at once: the next pulse comes one new period after
//   the write that completed it (the counter reloads).
// - The divider takes its count in parts (the model's `divider`): four
//   writes N1 low, N1 high, N2 low, N2 high for a count N1 x N2, or two word
//   writes, low and high word of one 32-bit count. A clock select write
//   starts the sequence again.
// - VX-410: pulses come only while sampling control and the trigger are both
//   on. A counted run (0x04) takes the sample counter's number of samples,
//   latches the counter flag and stops.
// - Faults of the bench file: both clocks of a board may run `clock_ppm`
//   millionths fast (negative: slow), and a dead clock gives no pulses at
//   all, so paced sampling on it never starts.
//
// Time: pulse k comes ceil(k x division x 10^15 / rate) ns after the start,
// where rate is the clock in Hz times 10^6 + its error in ppm. The period is
// split once, at the start or a change of count, into whole nanoseconds and
// a rest, and the next pulse's time is stepped on from pulse to pulse: a
// poll that meets one pulse (a busy poll always does) adds and compares.
// Only a catch-up over many pulses at once divides.
#include "board_parts.h"
#include "u128.h"

namespace regio {

namespace {

// 10^9 ns a second, times the 10^6 of the ppm scale.
constexpr u128 kPeriodScale = u128{1'000'000'000u} * 1'000'000u;

// A catch-up steps over this many pulses before it divides instead.
constexpr int kPulseSteps = 4;

// Pulses per second of the selected clock, times 10^6 + its error in ppm;
// 0 for a dead clock.
uint64_t clock_rate(const Board& b) {
  const bool second = b.clock_select == 0x20;
  if ((b.setup->dead_clocks & (second ? kSecondClockDead : kBaseClockDead)) != 0) return 0;
  const uint64_t hz = second ? b.model->second_hz : b.model->base_hz;
  return hz * static_cast<uint64_t>(1'000'000 + b.setup->clock_ppm);
}

bool pacer_wanted(const Board& b) {
  if (!b.sampling) return false;
  if (b.model->map == Map::Vx410 && !b.trigger) return false;
  return true;
}

// The time of the pulse whose offset from the start is next_whole +
// next_rest / pace_rate: rounded up, UINT64_MAX past the clock's range.
void next_pulse_time(Board& b) {
  uint64_t at = 0;
  if (__builtin_add_overflow(b.pace_start_ns, b.next_whole, &at) ||
      __builtin_add_overflow(at, uint64_t{b.next_rest != 0}, &at)) {
    at = UINT64_MAX;
  }
  b.next_pulse_ns = at;
}

// On to the next pulse: one period more, without a division.
void step_pulse(Board& b) {
  ++b.pulses;
  b.next_rest += b.period_rest;  // both below pace_rate: no overflow
  uint64_t carry = 0;
  if (b.next_rest >= b.pace_rate) {
    b.next_rest -= b.pace_rate;
    carry = 1;
  }
  if (__builtin_add_overflow(b.next_whole, b.period_ns, &b.next_whole) ||
      __builtin_add_overflow(b.next_whole, carry, &b.next_whole)) {
    b.next_pulse_ns = UINT64_MAX;  // the clock never gets there
    return;
  }
  next_pulse_time(b);
}

// On to pulse k directly: one division.
void jump_to_pulse(Board& b, uint64_t k) {
  b.pulses = k;
  const u128 period = static_cast<u128>(b.division) * kPeriodScale;
  const u128 max = ~u128{0};
  if (k != 0 && period > (max - b.pace_rate) / k) {
    b.next_pulse_ns = UINT64_MAX;
    return;
  }
  const u128 offset = static_cast<u128>(k) * period;
  const u128 whole = offset / b.pace_rate;
  if (whole > UINT64_MAX) {
    b.next_pulse_ns = UINT64_MAX;
    return;
  }
  b.next_whole = static_cast<uint64_t>(whole);
  b.next_rest = static_cast<uint64_t>(offset - whole * b.pace_rate);
  next_pulse_time(b);
}

// Pulses due by now_ns: one at pace_start_ns, then one every period.
uint64_t pulses_due(const Board& b, uint64_t now_ns) {
  const u128 period = static_cast<u128>(b.division) * kPeriodScale;
  const u128 periods = static_cast<u128>(now_ns - b.pace_start_ns) * b.pace_rate / period;
  return periods >= UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(periods) + 1;
}

// Starts the pulses at now_ns: pulse 0 comes at once.
void pace_from(Board& b, uint64_t now_ns) {
  b.pace_start_ns = now_ns;
  b.pace_rate = clock_rate(b);
  const u128 period = static_cast<u128>(b.division) * kPeriodScale;
  const u128 whole = period / b.pace_rate;  // below 2^64: the slowest rate is 8.192 MHz x 1
  b.period_ns = static_cast<uint64_t>(whole);
  b.period_rest = static_cast<uint64_t>(period - whole * b.pace_rate);
  b.pulses = 0;
  b.next_whole = 0;
  b.next_rest = 0;
  b.next_pulse_ns = now_ns;
}

// A division count completed while pacing takes effect from the write on
// (the counter reloads): the next pulse comes one new period after it. A
// count of 0 stops the pulses until a count is written again.
void division_changed(Board& b, uint64_t now_ns) {
  if (b.division == 0) {
    stop_pacing(b);
    return;
  }
  if (!b.pacing) {
    pacer_update(b, now_ns);  // a pacer that waited for a count starts with a pulse
    return;
  }
  if (clock_rate(b) == 0) {  // the clock selected since the start is dead
    stop_pacing(b);
    return;
  }
  pace_from(b, now_ns);
  step_pulse(b);  // the pulse "at" the write is the one already made
  b.pace_scan0 = b.tail_scan - 1;
  b.pace_timing = ++b.timings;
}

// Takes one divider write; true when it completes a division count.
bool divider_part(Board& b, uint32_t value) {
  if (b.model->divider == Divider::Paired) {
    b.divider_parts[b.divider_index] = static_cast<uint16_t>(value & 0xFF);
    if (++b.divider_index < 4) return false;
    b.divider_index = 0;
    b.division = static_cast<uint64_t>(b.divider_parts[0] | (b.divider_parts[1] << 8)) *
                 (b.divider_parts[2] | (b.divider_parts[3] << 8));
    return true;
  }
  b.divider_parts[b.divider_index] = static_cast<uint16_t>(value);
  if (++b.divider_index < 2) return false;
  b.divider_index = 0;
  b.division = b.divider_parts[0] | (static_cast<uint32_t>(b.divider_parts[1]) << 16);
  return true;
}

}  // namespace

void pulses_until(Board& b, uint64_t now_ns) {
  const uint64_t made = b.pulses;
  for (int i = 0; i < kPulseSteps && now_ns >= b.next_pulse_ns; ++i) step_pulse(b);
  if (now_ns >= b.next_pulse_ns) jump_to_pulse(b, pulses_due(b, now_ns));
  const uint64_t scans = b.pulses - made;
  if (scans == 0) return;
  b.latched |= kClockFlag;
  if (b.counted) {
    const uint64_t wanted = (b.counted_left + b.scan_len - 1) / b.scan_len;
    if (scans >= wanted) {
      // the counted run ends inside this catch-up: take exactly its samples
      convert(b, b.counted_left, pacer_timing(b));  // what does not fit is lost without a flag
      b.tail_scan += static_cast<uint32_t>(wanted);
      b.counted_left = 0;
      b.latched |= kCounterFlag;
      conversions_latch(b);
      stop_pacing(b);
      b.sampling = false;
      return;
    }
    b.counted_left -= static_cast<uint32_t>(scans * b.scan_len);
  }
  conversions_latch(b);
  store_paced(b, scans);
}

void pacer_update(Board& b, uint64_t now_ns) {
  const bool wanted = pacer_wanted(b) && b.division != 0 && clock_rate(b) != 0;
  if (wanted == b.pacing) return;
  if (!wanted) {
    stop_pacing(b);
    return;
  }
  b.pacing = true;
  pace_from(b, now_ns);
  b.pace_scan0 = b.tail_scan;
  b.pace_timing = ++b.timings;
  catch_up(b, now_ns);  // the pulse at the start write
}

void sampling_control(Board& b, bool run, bool counted, uint64_t now_ns) {
  b.sampling = run;
  b.counted = counted && run;
  if (b.counted) b.counted_left = b.counter_parts[0] | (b.counter_parts[1] << 16);
  if (!run) stop_pacing(b);
  pacer_update(b, now_ns);
}

void clock_select_write(Board& b, uint32_t value) {
  b.clock_select = static_cast<uint8_t>(value);
  b.divider_index = 0;
}

void divider_write(Board& b, uint32_t value, uint64_t now_ns) {
  if (divider_part(b, value)) division_changed(b, now_ns);
}

void manual_sampling(Board& b) {
  convert(b, b.scan_len, manual_timing(b));
  ++b.tail_scan;
  conversions_latch(b);
}

}  // namespace regio
