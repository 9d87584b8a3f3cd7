// The driver's control calls: Open_Driver, Start_Driver, Stop_Driver and
// Close_Driver, the bench and the trace they start, and the state of the
// driver that every call shares (driver.h). The register calls are in
// regio32.cpp.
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
//   any of them   6  a call from another thread (owner_thread.h)
#include "regio32.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config_file.h"
#include "driver.h"
#include "ending_signals.h"
#include "program_name.h"

namespace regio {

Driver g;

namespace {

constexpr int32_t kBenchError = -1;
constexpr int32_t kNullTable = -2;
constexpr int32_t kNotOpen = 1;
constexpr int32_t kBadSlot = 2;
constexpr int32_t kEmptySlot = 3;
constexpr int32_t kNullBase = 4;
constexpr int32_t kNotStarted = 5;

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

// The line of a control call.
__attribute__((format(printf, 1, 2))) void trace_control(const char* format, ...) {
  char text[192];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g.trace.line(text, length < static_cast<int>(sizeof text) ? length : static_cast<int>(sizeof text) - 1);
}

}  // namespace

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

// A register call that the fold in progress does not take: a new line.
void trace_new_call(Trace::Kind kind, int32_t io_base, int32_t offset, int32_t value) {
  trace_start();
  if (!tracing()) return;
  const bool read = kind == Trace::ReadByte || kind == Trace::ReadWord;
  const bool fifo = read && offset == 0x00 && board_at(io_base) != nullptr;  // every layout's data register
  g.trace.call(Trace::Call{kind, fifo, g.no_register, io_base, offset, value});
  if (!g.trace.on()) g.trace_state = kTraceOff;  // it failed: the rest runs untraced
}

namespace {

void set_started(int slot, bool started) {
  g.boards[slot].started = started;
  g.started[slot] = started ? &g.boards[slot] : nullptr;
}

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
