// The driver's state, shared by its control calls (control.cpp) and its
// register calls (regio32.cpp): the bench and its boards, the virtual clock
// and the trace.
#pragma once

#include <cstdint>
#include <optional>

#include "bench.h"
#include "board.h"
#include "owner_thread.h"
#include "trace.h"
#include "virtual_time.h"

#ifdef _WIN32
#define REGIO_EXPORT extern "C" __declspec(dllexport)
#else
#define REGIO_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace regio {

inline constexpr int32_t kIoBase0 = 0xD000;
inline constexpr int32_t kIoBaseStep = 0x100;
inline constexpr int32_t kOtherThread = 6;  // the result of a control call from another thread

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

extern Driver g;

// A call from the thread the driver serves (see owner_thread.h).
inline bool own_call() { return on_owner_thread() || may_call(); }

// The started board at an I/O base, or nullptr. Any 32-bit value may come.
inline Board* board_at(int32_t io_base) {
  const uint32_t rel = static_cast<uint32_t>(io_base) - static_cast<uint32_t>(kIoBase0);
  if (rel >= kSlots * kIoBaseStep || rel % kIoBaseStep != 0) return nullptr;
  return g.started[rel / kIoBaseStep];
}

// Opens the trace at the first call after start-up or Close_Driver; false
// when REGIO_TRACE names a file that is refused (one line on stderr).
bool trace_start();

inline bool tracing() { return g.trace_state == kTraceOn; }

// A register call that the fold in progress does not take: a new line.
[[gnu::noinline]] void trace_new_call(Trace::Kind kind, int32_t io_base, int32_t offset, int32_t value);

// A register call, while the trace is on or unchecked. A poll that repeats
// what is being folded only counts.
[[gnu::always_inline]] inline void trace_register(Trace::Kind kind, int32_t io_base, int32_t offset, int32_t value) {
  if (g.trace_state == kTraceOn && g.trace.repeats(kind, io_base, offset, value)) return;
  trace_new_call(kind, io_base, offset, value);
}

}  // namespace regio
