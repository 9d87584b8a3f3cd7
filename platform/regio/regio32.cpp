// The driver's register calls on the simulated bench: ReadByte ... ReadWordBlock,
// and the bench's clock calls. The control calls are in control.cpp.
//
// The calls cost virtual time (virtual_time.h). One read path, by what the
// read reaches (read_call):
// - a repeat of the busy poll under way: answered from the poll alone;
// - a status read, or a data read of a board with plain samples, of the
//   register's own width with no trace: answered here from the board's
//   fields (quick_read), which boards may is fixed at reset (board.cpp);
// - anything else (the trace, another thread, another width or register,
//   an override, inputs, a faulty store): through the board's layout
//   (general_read).
#include "regio32.h"

#include <cstdint>

#include "driver.h"

namespace regio {

namespace {

// A board decodes the offsets of its own register window; any other offset
// (negative, or past the window) reaches no register.
constexpr int32_t kWindow = 0x100;
bool in_window(int32_t offset) { return offset >= 0 && offset < kWindow; }

// One access of the program's width to a board of the other width: a word
// access to a byte board reaches the byte registers at offset and offset + 1
// (low byte first); a byte access to a word board reaches one half of the
// word register at the even offset below, the other half reading as the
// register's and writing as 0.
[[gnu::noinline]] uint16_t other_width_read(Board& b, int32_t offset, bool byte, uint64_t now) {
  if (!byte) {
    const uint16_t low = b.read(offset, now) & 0xFF;
    if (!in_window(offset + 1)) b.effects |= Board::kNoRegister;
    const uint16_t high = in_window(offset + 1) ? b.read(offset + 1, now) & 0xFF : 0xFF;
    return static_cast<uint16_t>(low | high << 8);
  }
  const uint16_t word = b.read(offset & ~1, now);
  return static_cast<uint16_t>((offset & 1) != 0 ? word >> 8 : word & 0xFF);
}

inline uint16_t board_read(Board& b, int32_t offset, bool byte, uint64_t now) {
  if (!in_window(offset)) [[unlikely]] {
    b.effects |= Board::kNoRegister;
    return byte ? 0xFF : 0xFFFF;
  }
  if (byte == byte_wide(*b.model)) [[likely]]
    return b.read(offset, now);
  return other_width_read(b, offset, byte, now);
}

void board_write(Board& b, int32_t offset, uint32_t value, bool byte, uint64_t now) {
  const bool byte_board = byte_wide(*b.model);
  if (!in_window(offset)) {
    b.effects |= Board::kNoRegister;
    return;
  }
  if (byte == byte_board) {
    b.write(offset, value, now);
  } else if (byte_board) {
    b.write(offset, value & 0xFF, now);
    if (in_window(offset + 1))
      b.write(offset + 1, (value >> 8) & 0xFF, now);
    else
      b.effects |= Board::kNoRegister;
  } else {
    b.write(offset & ~1, (offset & 1) != 0 ? (value & 0xFF) << 8 : value & 0xFF, now);
  }
}

// A read is a busy poll when it repeats the read before it, answer and all,
// and neither of them changed the board (a data read takes a sample, a
// board ID read resets: reading on is work, not polling).
[[gnu::always_inline]] inline uint16_t register_read(int32_t io_base, int32_t offset, bool byte) {
  const uint64_t now = access_at(g.time);
  Board* b = board_at(io_base);
  if (b == nullptr) {
    const uint16_t open = byte ? 0xFF : 0xFFFF;
    g.no_register = false;
    g.time.clock_ns = read_made(g.time, g.time.clock_ns, io_base, offset, byte, open, true, false, UINT64_MAX);
    return open;
  }
  b->effects = 0;
  const uint16_t value = board_read(*b, offset, byte, now);
  const uint8_t effects = b->effects;
  g.no_register = (effects & Board::kNoRegister) != 0;
  g.time.clock_ns = read_made(g.time, g.time.clock_ns, io_base, offset, byte, value, (effects & Board::kActed) == 0,
                              int64_t{offset} == b->quick_status[byte], b->next_event_ns());
  return value;
}

void register_write(int32_t io_base, int32_t offset, int32_t value, bool byte) {
  busy(g.time);
  const uint64_t now = access_at(g.time);
  g.no_register = false;
  if (Board* b = board_at(io_base)) {
    b->effects = 0;
    board_write(*b, offset, static_cast<uint32_t>(value) & (byte ? 0xFFu : 0xFFFFu), byte, now);
    g.no_register = (b->effects & Board::kNoRegister) != 0;
  }
}

void block_read(int32_t io_base, int32_t offset, int32_t count, uint8_t* bytes, uint16_t* words) {
  busy(g.time);
  g.no_register = false;
  if (count <= 0 || (bytes == nullptr && words == nullptr)) return;
  const uint64_t now = g.time.clock_ns;
  g.time.clock_ns += g.time.access_ns * static_cast<uint64_t>(count);
  Board* b = board_at(io_base);
  const bool byte = bytes != nullptr;
  if (b != nullptr) b->effects = 0;
  if (b != nullptr && byte == byte_wide(*b->model) && in_window(offset)) {
    b->read_block(offset, bytes, words, count, now, g.time.access_ns);
  } else {
    for (int32_t i = 0; i < count; ++i) {
      const uint64_t at = now + g.time.access_ns * static_cast<uint64_t>(i);
      const uint16_t v = b != nullptr ? board_read(*b, offset, byte, at) : 0xFFFF;
      if (byte) {
        bytes[i] = static_cast<uint8_t>(v);
      } else {
        words[i] = v;
      }
    }
  }
  if (b != nullptr) g.no_register = (b->effects & Board::kNoRegister) != 0;
}

// A traced register read, its line made or counted in the fold; gives the
// value back, so that callers jump here.
template <bool kByte>
[[gnu::noinline]] int32_t traced(int32_t io_base, int32_t offset, uint16_t value) {
  trace_register(kByte ? Trace::ReadByte : Trace::ReadWord, io_base, offset, value);
  return value;
}

// A register read through the board's layout, traced and interrupted as the
// bench file says; a call from another thread reads as no board.
template <bool kByte>
[[gnu::noinline]] int32_t general_read(int32_t io_base, int32_t offset) {
  if (!own_call()) return kByte ? 0xFF : 0xFFFF;
  const uint16_t value = register_read(io_base, offset, kByte);
  if (g.trace_state != kTraceOff) traced<kByte>(io_base, offset, value);
  check_interrupt(g.time);
  return value;
}

// The bench file's interrupt at the end of a quick read.
[[gnu::noinline, gnu::cold]] int32_t interrupted(int32_t value) {
  interrupt(g.time);
  return value;
}

// A status read, or a data read of a board with quick_samples, answered
// from the board's fields: its value, and the clock moved on as a poll or as
// work (a read that took a sample or met a pulse is work).
template <bool kByte, Quick kKind>
[[gnu::always_inline]] inline int32_t quick_read_made(Board& b, int32_t io_base, int32_t offset, uint64_t now) {
  const uint16_t value = kKind == Quick::Status ? b.status() : quick_sample(b);
  const uint64_t clock = read_made(g.time, now + g.time.access_ns, io_base, offset, kByte, value, b.effects == 0,
                                   kKind == Quick::Status, b.next_event_ns());
  g.time.clock_ns = clock;
  if (clock >= g.time.interrupt_ns) [[unlikely]]
    return interrupted(value);
  return value;
}

// The same read where pacer pulses are due: the pulses first (one jump
// away, so that the quick read saves no register).
template <bool kByte, Quick kKind>
[[gnu::noinline]] int32_t quick_read_after_pulses(Board& b, int32_t io_base, int32_t offset, uint64_t now) {
  b.now_ns = now;
  pulses_until(b, now);
  return quick_read_made<kByte, kKind>(b, io_base, offset, now);
}

// A quick read of either kind.
template <bool kByte, Quick kKind>
[[gnu::always_inline]] inline int32_t quick_read(Board& b, int32_t io_base, int32_t offset) {
  const uint64_t now = g.time.clock_ns;
  b.effects = 0;
  if (now >= b.next_pulse_ns) [[unlikely]]
    return quick_read_after_pulses<kByte, kKind>(b, io_base, offset, now);
  return quick_read_made<kByte, kKind>(b, io_base, offset, now);
}

// The data read apart, one jump away: the status read, which polls make,
// stays short.
template <bool kByte>
[[gnu::noinline]] int32_t quick_data_read(Board& b, int32_t io_base, int32_t offset) {
  return quick_read<kByte, Quick::Data>(b, io_base, offset);
}

// Every register read: a repeat of the poll under way answered from the
// poll, then one switch on what the read reaches. The quick status read is
// made here, the quick data read one jump away; everything else goes
// through the board's layout.
template <bool kByte>
[[gnu::always_inline]] inline int32_t read_call(int32_t io_base, int32_t offset) {
  if (!on_owner_thread()) [[unlikely]]
    return general_read<kByte>(io_base, offset);
  if (poll_repeats<kByte>(g.time, io_base, offset)) [[likely]] {
    poll_repeat(g.time);
    if (g.trace_state != kTraceOff) return traced<kByte>(io_base, offset, g.time.poll_value);
    return g.time.poll_value;
  }
  Board* const b = g.trace_state == kTraceOff ? board_at(io_base) : nullptr;
  switch (b != nullptr ? quick_read_of<kByte>(*b, offset) : Quick::None) {
    case Quick::Status: return quick_read<kByte, Quick::Status>(*b, io_base, offset);
    case Quick::Data: return quick_data_read<kByte>(*b, io_base, offset);
    case Quick::None: break;
  }
  return general_read<kByte>(io_base, offset);
}

void write_call(int32_t io_base, int32_t offset, int32_t value, bool byte) {
  if (!own_call()) return;
  register_write(io_base, offset, value, byte);
  if (g.trace_state != kTraceOff) [[unlikely]]
    trace_register(byte ? Trace::WriteByte : Trace::WriteWord, io_base, offset, value);
  check_interrupt(g.time);
}

void block_call(int32_t io_base, int32_t offset, int32_t count, uint8_t* bytes, uint16_t* words) {
  if (!own_call()) {  // as where no board answers
    for (int32_t i = 0; i < count; ++i) {
      if (bytes != nullptr) bytes[i] = 0xFF;
      if (words != nullptr) words[i] = 0xFFFF;
    }
    return;
  }
  block_read(io_base, offset, count, bytes, words);
  if (g.trace_state != kTraceOff) [[unlikely]]
    trace_register(bytes != nullptr ? Trace::ReadByteBlock : Trace::ReadWordBlock, io_base, offset, count);
  check_interrupt(g.time);
}

}  // namespace

}  // namespace regio

using regio::g;

REGIO_EXPORT int32_t REGIO_CALL ReadByte(int32_t io_base, int32_t offset) {
  return regio::read_call<true>(io_base, offset);
}

REGIO_EXPORT void REGIO_CALL WriteByte(int32_t io_base, int32_t offset, int32_t value) {
  regio::write_call(io_base, offset, value, true);
}

REGIO_EXPORT int32_t REGIO_CALL ReadWord(int32_t io_base, int32_t offset) {
  return regio::read_call<false>(io_base, offset);
}

REGIO_EXPORT void REGIO_CALL WriteWord(int32_t io_base, int32_t offset, int32_t value) {
  regio::write_call(io_base, offset, value, false);
}

REGIO_EXPORT void REGIO_CALL ReadByteBlock(int32_t io_base, int32_t offset, int32_t count, uint8_t* buffer) {
  regio::block_call(io_base, offset, count, buffer, nullptr);
}

REGIO_EXPORT void REGIO_CALL ReadWordBlock(int32_t io_base, int32_t offset, int32_t count, uint16_t* buffer) {
  regio::block_call(io_base, offset, count, nullptr, buffer);
}

REGIO_EXPORT uint64_t REGIO_CALL Regio_Clock_ns(uint64_t advance_ns) {
  if (!regio::own_call()) return 0;
  g.time.clock_ns += advance_ns;
  return g.time.clock_ns;
}

REGIO_EXPORT uint32_t REGIO_CALL Regio_Tick_ms(void) {
  if (regio::on_owner_thread() || regio::may_call()) [[likely]]
    return regio::tick_read(g.time);
  return 0;
}
