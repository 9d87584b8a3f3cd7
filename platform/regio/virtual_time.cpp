/*
 * Starts the virtual clock from the bench setup, and raises the bench's timed interrupt as SIGINT
 * after disarming it, so later checks do not raise it again.
 */
#include "virtual_time.h"

#include <csignal>

namespace regio {

void start_clock(VirtualTime& t, const BenchSetup& bench) {
  t.clock_ns = static_cast<uint64_t>(bench.start_ms) * kNsPerMs;
  t.access_ns = bench.access_ns;
  t.interrupt_ns = bench.interrupt_ms != 0 ? t.clock_ns + bench.interrupt_ms * kNsPerMs : UINT64_MAX;
  t.next_ms_ns = 0;
  t.next_ms_count = 0;
}

void interrupt(VirtualTime& t) {
  t.interrupt_ns = UINT64_MAX;
  std::raise(SIGINT);
}

}  // namespace regio
