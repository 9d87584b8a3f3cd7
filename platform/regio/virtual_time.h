// The bench's virtual clock, in nanoseconds.
//
// Every register access and every element of a block read costs the bench's
// access time (500 ns unless the bench file sets another), a tick read
// 20 ns, every control call 50 us. Open_Driver sets the clock to the bench's
// start_ms.
//
// A busy poll is fast-forwarded: when a read repeats the read before it
// (tick reads in between allowed) with the same answer, or a tick read
// repeats the tick before it, nothing the program can see changes until the
// board's next pulse or the next millisecond of the tick, so the clock moves
// on to whichever comes first. Every value a program reads is the one it
// would read polling at full speed; only the number of polls differs.
//
// Once a repeated status read has reached a millisecond, the poll is
// known: the same read again, made before the millisecond after, answers
// the same and reaches that millisecond, as long as no pulse and no
// interrupt comes first. Such a read is answered from the poll alone
// (poll_repeats, poll_repeat): one step of the clock, no board.
//
// These run on every driver call: inline, and without a division but by
// constants.
#pragma once

#include <algorithm>
#include <cstdint>

#include "bench.h"

namespace regio {

inline constexpr uint64_t kNsPerMs = 1'000'000;
inline constexpr uint64_t kControlCost_ns = 50'000;
inline constexpr uint64_t kTickCost_ns = 20;

struct VirtualTime {
  uint64_t clock_ns = 0;
  uint64_t access_ns = kDefaultAccessNs;
  uint64_t interrupt_ns = UINT64_MAX;  // the bench file's Ctrl-C
  // The read before, for telling a busy poll from work: its I/O base and
  // offset, and its value and width with kValidRead when it changed nothing
  // on the board (0: no such read).
  uint64_t last_read_at = 0;
  uint32_t last_read = 0;
  bool last_was_tick = false;
  uint32_t last_tick = 0;
  // The first millisecond after the clock as last seen by a busy poll,
  // stepped on without a division while the polls go a millisecond at a
  // time; 0: to be worked out.
  uint64_t next_ms_ns = 0;
  uint64_t next_ms_count = 0;  // next_ms_ns in milliseconds
  // The busy poll under way: the status read it repeats by width (I/O
  // base << 32 | offset; 0: none, no board is at I/O base 0), its answer,
  // and its next repeat: made before poll_before_ns, it reaches the next
  // millisecond, poll_before_ns + access_ns (0: no poll); so up to
  // poll_last_ns, where that would meet the board's next pulse or the
  // interrupt.
  uint64_t poll_key[2] = {};
  uint64_t poll_before_ns = 0;
  uint64_t poll_last_ns = 0;
  uint16_t poll_value = 0;

  static constexpr uint32_t kByteRead = 1u << 16;
  static constexpr uint32_t kValidRead = 1u << 17;
};

// At Open_Driver: the bench's clock, access time and interrupt.
void start_clock(VirtualTime& t, const BenchSetup& bench);

// One register access: the time it is made at; the clock moves on past it.
inline uint64_t access_at(VirtualTime& t) {
  const uint64_t now = t.clock_ns;
  t.clock_ns = now + t.access_ns;
  return now;
}

// Something other than a repeated poll happened.
inline void busy(VirtualTime& t) {
  t.last_read = 0;
  t.last_was_tick = false;
  t.poll_before_ns = 0;
}

inline uint64_t read_key(int32_t io_base, int32_t offset) {
  return static_cast<uint64_t>(static_cast<uint32_t>(io_base)) << 32 | static_cast<uint32_t>(offset);
}

// The first millisecond after clock_ns.
inline uint64_t next_ms(VirtualTime& t, uint64_t clock_ns) {
  uint64_t next = t.next_ms_ns;
  if (clock_ns >= next) [[unlikely]] {
    if (clock_ns - next < kNsPerMs) {
      ++t.next_ms_count;
    } else {
      t.next_ms_count = clock_ns / kNsPerMs + 1;
    }
    next = t.next_ms_count * kNsPerMs;
    t.next_ms_ns = next;
  }
  return next;
}

// A repeated status read that has brought the clock to clock_ns: a poll
// under way when that is the next millisecond and the one after comes
// before the board's next event and the interrupt.
inline void poll_made(VirtualTime& t, uint64_t at, bool byte, uint16_t value, uint64_t clock_ns,
                      uint64_t next_event_ns) {
  const uint64_t target = clock_ns + kNsPerMs;
  const uint64_t limit = std::min(next_event_ns, t.interrupt_ns - 1);
  if (clock_ns != t.next_ms_ns || target > limit || t.access_ns >= kNsPerMs) return;
  t.poll_key[byte] = at;
  t.poll_key[!byte] = 0;
  t.poll_value = value;
  t.poll_before_ns = target - t.access_ns;
  t.poll_last_ns = limit - t.access_ns;
}

// A read that changed nothing on the board (`pure`) and repeats the read
// before it, answer and all, is a busy poll: the clock moves on to the
// board's next event or the tick's next millisecond, whichever comes first.
// Takes the clock after the read and gives it back moved on, so that the
// caller stores it once. `status`: a status read that reaches no fault of
// the bench file, whose answer only an access or a pulse changes.
inline uint64_t read_made(VirtualTime& t, uint64_t clock_ns, int32_t io_base, int32_t offset, bool byte, uint16_t value,
                          bool pure, bool status, uint64_t next_event_ns) {
  t.last_was_tick = false;
  t.poll_before_ns = 0;
  if (!pure) {  // work: the next read repeats nothing
    t.last_read = 0;
    return clock_ns;
  }
  const uint64_t at = read_key(io_base, offset);
  const uint32_t read = value | (byte ? VirtualTime::kByteRead : 0) | VirtualTime::kValidRead;
  const bool repeat = read == t.last_read && at == t.last_read_at;
  t.last_read = read;
  t.last_read_at = at;
  if (!repeat) return clock_ns;
  clock_ns = std::max(clock_ns, std::min(next_event_ns, next_ms(t, clock_ns)));
  if (status) poll_made(t, at, byte, value, clock_ns, next_event_ns);
  return clock_ns;
}

// The read repeats the poll under way, made before the poll's next
// millisecond, and that comes before the board's next event.
template <bool kByte>
inline bool poll_repeats(const VirtualTime& t, int32_t io_base, int32_t offset) {
  return t.clock_ns < t.poll_before_ns && read_key(io_base, offset) == t.poll_key[kByte] &&
         t.poll_before_ns <= t.poll_last_ns;
}

// Such a read (its answer: poll_value): the clock reaches the poll's
// millisecond, and the next repeat will reach the one after.
inline void poll_repeat(VirtualTime& t) {
  const uint64_t before = t.poll_before_ns;
  t.clock_ns = before + t.access_ns;
  t.last_was_tick = false;
  t.poll_before_ns = before + kNsPerMs;
}

inline void control_call(VirtualTime& t) {
  busy(t);
  t.clock_ns += kControlCost_ns;
}

// The bench file's interrupt: SIGINT at a board time, as a user's Ctrl-C,
// raised at the end of the register call (or tick read) that reaches it.
[[gnu::noinline]] void interrupt(VirtualTime& t);
inline void check_interrupt(VirtualTime& t) {
  if (t.clock_ns >= t.interrupt_ns) [[unlikely]]
    interrupt(t);
}

// The programs' millisecond tick: the clock truncated to 32 bits, as a tick
// counter wraps.
inline uint32_t tick_read(VirtualTime& t) {
  uint64_t clock = t.clock_ns + kTickCost_ns;
  const uint64_t next = next_ms(t, clock);
  const uint32_t tick = static_cast<uint32_t>(t.next_ms_count - 1);
  const bool repeat = t.last_was_tick && t.last_tick == tick;
  t.last_was_tick = true;
  t.last_tick = tick;
  // a wait on the tick alone: the next read is the next millisecond
  if (repeat) clock = next;
  t.clock_ns = clock;
  check_interrupt(t);
  return tick;
}

}  // namespace regio
