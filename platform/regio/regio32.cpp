// The driver interface on the simulated bench.
//
// Result codes of the control calls (besides the faults a bench file sets):
//   Open_Driver  -1  the bench file (REGIO_BENCH) cannot be read or is wrong,
//                    or the trace file (REGIO_TRACE) cannot be written;
//                    one line on stderr says why
//                -2  null device table
//   Start_Driver  1  driver not open      2  slot outside 0 to 7
//                 3  empty slot           4  null io_base pointer
//   Stop_Driver   1  driver not open      5  no started board at that I/O base
//   Close_Driver  1  driver not open
//
// The calls cost virtual time (virtual_time.h). A read that repeats a busy
// poll is answered from the poll alone, any other status read in one
// inlined path down to the board's status register; everything else (the
// trace, the bench file's interrupt, a due pacer pulse) is one predicted
// branch away from them.
#include "regio32.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "bench.h"
#include "board.h"
#include "config_file.h"
#include "ending_signals.h"
#include "owner_thread.h"
#include "program_name.h"
#include "trace.h"
#include "virtual_time.h"

#ifdef _WIN32
#define REGIO_EXPORT extern "C" __declspec(dllexport)
#else
#define REGIO_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace regio {

namespace {

constexpr int32_t kIoBase0 = 0xD000;
constexpr int32_t kIoBaseStep = 0x100;

constexpr int32_t kBenchError = -1;
constexpr int32_t kNullTable = -2;
constexpr int32_t kNotOpen = 1;
constexpr int32_t kBadSlot = 2;
constexpr int32_t kEmptySlot = 3;
constexpr int32_t kNullBase = 4;
constexpr int32_t kNotStarted = 5;
constexpr int32_t kOtherThread = 6;

// REGIO_TRACE is looked at by the first call after start-up or Close_Driver.
enum TraceState : uint8_t { kTraceUnchecked, kTraceOff, kTraceOn };

struct Driver {
  // What every register call touches, together.
  VirtualTime time;
  TraceState trace_state = kTraceUnchecked;
  bool open = false;
  bool no_register = false;  // the last register call reached an offset its layout lacks (for the trace)

  Board boards[kSlots];
  Board* started[kSlots] = {};  // the started boards by slot, while the driver is open
  BenchSetup bench;
  Trace trace;
  std::optional<BenchSetup> next_bench;  // use_bench_once
  bool exit_hook = false;
};

Driver g;

// A signal that ends the program finds the trace complete up to the call
// it came in.
void flush_trace() { g.trace.flush_from_signal(); }

// At exit: the trace's last line, and the board time the run took where
// REGIO_CLOCK_FILE asks for it (benchmarks compare it with wall time).
void at_exit() {
  g.trace.close();
  const char* path = std::getenv("REGIO_CLOCK_FILE");
  if (path == nullptr || *path == '\0') return;
  if (std::FILE* f = std::fopen(path, "w")) {
    std::fprintf(f, "%llu\n", static_cast<unsigned long long>(g.time.clock_ns));
    std::fclose(f);
  }
}

// Opens the trace at the first call after start-up or Close_Driver.
bool trace_start() {
  if (g.trace_state != kTraceUnchecked) return true;
  g.trace_state = kTraceOff;
  if (!g.exit_hook) {
    std::atexit(at_exit);
    g.exit_hook = true;
  }
  const char* path = std::getenv("REGIO_TRACE");
  if (path == nullptr || *path == '\0') return true;
  std::string why;
  if (g.trace.open(path, why)) {
    g.trace_state = kTraceOn;
    ending_signals::add(flush_trace);
    return true;
  }
  std::fprintf(stderr, "regio32: %s: %s\n", path, why.c_str());
  return false;
}

bool tracing() { return g.trace_state == kTraceOn; }

// The line of a control call.
__attribute__((format(printf, 1, 2))) void trace_control(const char* format, ...) {
  char text[192];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g.trace.line(text, length < static_cast<int>(sizeof text) ? length : static_cast<int>(sizeof text) - 1);
}

Board* board_at(int32_t io_base);

// A register call that the fold in progress does not take: a new line.
[[gnu::noinline]] void trace_new_call(Trace::Kind kind, int32_t io_base, int32_t offset, int32_t value) {
  trace_start();
  if (!tracing()) return;
  const bool read = kind == Trace::ReadByte || kind == Trace::ReadWord;
  const bool fifo = read && offset == 0x00 && board_at(io_base) != nullptr;  // every layout's data register
  g.trace.call(Trace::Call{kind, fifo, g.no_register, io_base, offset, value});
  if (!g.trace.on()) g.trace_state = kTraceOff;  // it failed: the rest runs untraced
}

// A register call, off the hot path: only while the trace is on or
// unchecked. A poll that repeats what is being folded only counts.
[[gnu::always_inline]] inline void trace_register(Trace::Kind kind, int32_t io_base, int32_t offset, int32_t value) {
  if (g.trace_state == kTraceOn && g.trace.repeats(kind, io_base, offset, value)) return;
  trace_new_call(kind, io_base, offset, value);
}

// The started board at an I/O base, or nullptr. Any 32-bit value may come.
inline Board* board_at(int32_t io_base) {
  const uint32_t rel = static_cast<uint32_t>(io_base) - static_cast<uint32_t>(kIoBase0);
  if (rel >= kSlots * kIoBaseStep || rel % kIoBaseStep != 0) return nullptr;
  return g.started[rel / kIoBaseStep];
}

void set_started(int slot, bool started) {
  g.boards[slot].started = started;
  g.started[slot] = started ? &g.boards[slot] : nullptr;
}

// A board decodes the offsets of its own register window; any other offset
// (negative, or past the window) reaches no register.
constexpr int32_t kWindow = 0x100;
bool in_window(int32_t offset) { return offset >= 0 && offset < kWindow; }

// The bench to run: the file named by REGIO_BENCH, else the program's own.
bool load_bench(BenchSetup& bench) {
  const char* path = std::getenv("REGIO_BENCH");
  if (path == nullptr || *path == '\0') {
    bench = default_bench(program_name());
    return true;
  }
  try {
    bench = read_bench_file(path);
    return true;
  } catch (const config::Error& e) {
    std::fprintf(stderr, "regio32: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "regio32: %s: %s\n", path, e.what());
  }
  return false;
}

int32_t open_driver(int32_t* table) {
  g.open = false;
  for (int slot = 0; slot < kSlots; ++slot) set_started(slot, false);
  if (!trace_start()) return kBenchError;
  g.time.clock_ns = 0;
  g.time.next_ms_ns = 0;
  g.time.next_ms_count = 0;
  g.time.interrupt_ns = UINT64_MAX;
  if (table == nullptr) return kNullTable;
  BenchSetup bench;
  if (g.next_bench) {
    bench = std::move(*g.next_bench);
    g.next_bench.reset();
  } else if (!load_bench(bench)) {
    return kBenchError;
  }
  g.bench = std::move(bench);
  start_clock(g.time, g.bench);
  if (g.bench.open_result != 0) return g.bench.open_result;
  for (int slot = 0; slot < kSlots; ++slot) {
    const BoardSetup& setup = g.bench.slots[static_cast<size_t>(slot)];
    g.boards[slot].reset(setup.model, &setup);
    table[slot] = setup.model != nullptr ? setup.model->device_code : -1;
  }
  g.open = true;
  return 0;
}

}  // namespace

void use_bench_once(BenchSetup bench) { g.next_bench = std::move(bench); }

namespace {

int32_t start_driver(int32_t slot, int32_t* io_base) {
  if (!g.open) return kNotOpen;
  if (slot < 0 || slot >= kSlots) return kBadSlot;
  Board& b = g.boards[slot];
  if (b.model == nullptr) return kEmptySlot;
  if (io_base == nullptr) return kNullBase;
  if (b.setup->start_result != 0) return b.setup->start_result;
  set_started(slot, true);
  *io_base = kIoBase0 + kIoBaseStep * slot;
  return 0;
}

int32_t stop_driver(int32_t io_base) {
  if (!g.open) return kNotOpen;
  Board* b = board_at(io_base);
  if (b == nullptr) return kNotStarted;
  if (b->setup->stop_result != 0) return b->setup->stop_result;
  set_started(static_cast<int>(b - g.boards), false);
  return 0;
}

int32_t close_driver() {
  if (!g.open) return kNotOpen;
  g.open = false;
  for (int slot = 0; slot < kSlots; ++slot) set_started(slot, false);
  return g.bench.close_result;
}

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

// A call from the thread the driver serves (see owner_thread.h).
inline bool own_call() { return on_owner_thread() || may_call(); }

// A register read, traced and interrupted as the bench file says; a call
// from another thread reads as no board.
template <bool kByte>
[[gnu::noinline]] int32_t traced_read(int32_t io_base, int32_t offset) {
  if (!own_call()) return kByte ? 0xFF : 0xFFFF;
  const uint16_t value = register_read(io_base, offset, kByte);
  if (g.trace_state != kTraceOff) trace_register(kByte ? Trace::ReadByte : Trace::ReadWord, io_base, offset, value);
  check_interrupt(g.time);
  return value;
}

// The read every poll makes, a status read of the register's own width
// with no pulse due and no trace, answered here; everything else through
// traced_read().
// The bench file's interrupt at the end of a quick read.
[[gnu::noinline, gnu::cold]] int32_t interrupted(int32_t value) {
  interrupt(g.time);
  return value;
}

// The end of a quick read: the clock moved on, as a poll or as work.
template <bool kByte>
[[gnu::always_inline]] inline int32_t quick_read_made(const Board& b, int32_t io_base, int32_t offset, uint64_t now,
                                                      uint16_t value, bool pure, bool status) {
  const uint64_t clock =
      read_made(g.time, now + g.time.access_ns, io_base, offset, kByte, value, pure, status, b.next_event_ns());
  g.time.clock_ns = clock;
  if (clock >= g.time.interrupt_ns) [[unlikely]]
    return interrupted(value);
  return value;
}

// A data read of a board that takes its sample and nothing else.
template <bool kByte>
[[gnu::noinline]] int32_t data_read(Board& b, int32_t io_base, int32_t offset, uint64_t now) {
  const uint16_t value = pop_sample(b);
  return quick_read_made<kByte>(b, io_base, offset, now, value, b.effects == 0, false);
}

// The same for the scan and counting patterns of a store with samples and
// no fault: no call but a jump, so no register saved.
template <bool kByte>
[[gnu::noinline]] int32_t quick_data_read(Board& b, int32_t io_base, int32_t offset, uint64_t now) {
  if (b.data == Data::Inputs || b.fill == 0 || b.fill == b.stuck_fill) return data_read<kByte>(b, io_base, offset, now);
  Stretch& s = b.store.front();
  const uint16_t value = pattern_code(b, s);
  take_sample(b, s);
  return quick_read_made<kByte>(b, io_base, offset, now, value, false, false);
}

// A quick read at which a pacer pulse is due: the pulses first.
template <bool kByte>
[[gnu::noinline]] int32_t read_after_pulses(Board& b, int32_t io_base, int32_t offset, uint64_t now) {
  b.now_ns = now;
  pulses_until(b, now);
  if (int64_t{offset} == b.status_at)
    return quick_read_made<kByte>(b, io_base, offset, now, b.status(), b.effects == 0, true);
  return data_read<kByte>(b, io_base, offset, now);
}

// A repeat of the poll under way, in the trace.
template <bool kByte>
[[gnu::noinline]] int32_t traced_poll_repeat(int32_t io_base, int32_t offset) {
  const uint16_t value = g.time.poll_value;
  trace_register(kByte ? Trace::ReadByte : Trace::ReadWord, io_base, offset, value);
  return value;
}

// The reads every poll makes: a repeat of the poll under way answered from
// the poll (and counted in the trace's fold); a status or data read of the
// register's own width with no trace answered here, the data read and a
// due pulse one jump away (a jump: the path saves no register); everything
// else through traced_read().
template <bool kByte>
[[gnu::always_inline]] inline int32_t read_call(int32_t io_base, int32_t offset) {
  if (!on_owner_thread()) [[unlikely]]
    return traced_read<kByte>(io_base, offset);
  if (poll_repeats<kByte>(g.time, io_base, offset)) [[likely]] {
    poll_repeat(g.time);
    if (g.trace_state != kTraceOff) return traced_poll_repeat<kByte>(io_base, offset);
    return g.time.poll_value;
  }
  if (g.trace_state == kTraceOff) {
    Board* const b = board_at(io_base);
    if (b != nullptr) {
      const uint64_t now = g.time.clock_ns;
      const bool status = int64_t{offset} == b->quick_status[kByte];
      if (status || int64_t{offset} == b->quick_data[kByte]) {
        b->effects = 0;
        if (now >= b->next_pulse_ns) return read_after_pulses<kByte>(*b, io_base, offset, now);
        if (status) return quick_read_made<kByte>(*b, io_base, offset, now, b->status(), true, true);
        return quick_data_read<kByte>(*b, io_base, offset, now);
      }
    }
  }
  return traced_read<kByte>(io_base, offset);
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

namespace {

// A device table entry as the trace shows it: codes in hex, -1 as it is.
int table_entry(char* out, size_t size, int32_t v) {
  return v < 0 ? std::snprintf(out, size, "%d", v) : std::snprintf(out, size, "0x%x", static_cast<unsigned>(v));
}

unsigned hex(int32_t v) { return static_cast<unsigned>(v); }

}  // namespace

REGIO_EXPORT int32_t REGIO_CALL Open_Driver(int32_t* device_table) {
  if (!regio::own_call()) return regio::kOtherThread;
  const int32_t result = regio::open_driver(device_table);
  regio::control_call(g.time);
  if (!regio::tracing()) return result;
  if (result != 0) {
    regio::trace_control("Open_Driver() = %d", result);
    return result;
  }
  char slots[8][16];
  for (int i = 0; i < regio::kSlots; ++i) table_entry(slots[i], sizeof slots[i], device_table[i]);
  regio::trace_control("Open_Driver() = 0 [%s %s %s %s %s %s %s %s]", slots[0], slots[1], slots[2], slots[3], slots[4],
                       slots[5], slots[6], slots[7]);
  return result;
}

REGIO_EXPORT int32_t REGIO_CALL Start_Driver(int32_t slot, int32_t mode, int32_t* io_base) {
  if (!regio::own_call()) return regio::kOtherThread;
  regio::trace_start();
  const int32_t result = regio::start_driver(slot, io_base);
  regio::control_call(g.time);
  if (!regio::tracing()) return result;
  if (result == 0)
    regio::trace_control("Start_Driver(%d, %d) = 0 io_base=0x%x", slot, mode, hex(*io_base));
  else
    regio::trace_control("Start_Driver(%d, %d) = %d", slot, mode, result);
  return result;
}

REGIO_EXPORT int32_t REGIO_CALL Stop_Driver(int32_t io_base) {
  if (!regio::own_call()) return regio::kOtherThread;
  regio::trace_start();
  const int32_t result = regio::stop_driver(io_base);
  regio::control_call(g.time);
  if (regio::tracing()) regio::trace_control("Stop_Driver(0x%x) = %d", hex(io_base), result);
  return result;
}

REGIO_EXPORT int32_t REGIO_CALL Close_Driver(void) {
  if (!regio::own_call()) return regio::kOtherThread;
  regio::trace_start();
  const int32_t result = regio::close_driver();
  regio::control_call(g.time);
  if (regio::tracing()) regio::trace_control("Close_Driver() = %d", result);
  // the next call starts a new trace, as a new program would
  g.trace.close();
  g.trace_state = regio::kTraceUnchecked;
  regio::give_up_ownership();  // the next call may come from any thread
  return result;
}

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
