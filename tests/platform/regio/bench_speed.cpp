// Speed of the bench. The read path, as ratios to a plain call into a shared
// library measured alongside (the counter `x_plain_call`): an untraced
// status read of an idle board and of a pacing one, a data read, and the
// status read of the idle board traced.
// Then the two cases that weigh most in virtual time: a status poll that a
// program traces (one folded trace line for a million reads), and the slowest
// self-test there is, an HM-230-16MW filled by pacing and drained sample by
// sample with a tick read in every poll.
//
//   build/default/bin/regio_bench_speed
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <time.h>

#include <algorithm>
#include <string>

#include "bench_fixture.h"
#include "regio32.h"

extern "C" int32_t Plain_Call(int32_t io_base, int32_t offset);
extern "C" int32_t Step_Call(int32_t io_base, int32_t offset);

namespace {

int32_t open_one(const std::string& model, bool traced) {
  setenv("REGIO_BENCH", regio_test::write_file("speed.toml", regio_test::one_board(model)).c_str(), 1);
  if (traced) {
    setenv("REGIO_TRACE", (regio_test::scratch_dir() + "/speed.trace").c_str(), 1);
  } else {
    unsetenv("REGIO_TRACE");
  }
  int32_t table[REGIO_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t base = 0;
  if (Open_Driver(table) != 0 || Start_Driver(0, 2, &base) != 0) return -1;
  return base;
}

// Monotonic time in ns. A loop that another program or the system
// interrupts only takes longer, so the fastest of many loops is the cost of
// the code itself.
double now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// A loop of `calls` calls, each waiting for the answer of the one before,
// as a poll does: the offset of the next call depends on it (it adds 0,
// which the compiler cannot know). The time it takes in ns.
template <typename Call>
double timed_loop(int calls, Call call) {
  const double start = now_ns();
  int32_t answer = 0;
  for (int i = 0; i < calls; ++i) answer = call(answer >> 16);
  benchmark::DoNotOptimize(answer);
  return now_ns() - start;
}

constexpr int kCalls = 10'000;

// The yardstick: a call into a shared library that answers at once
// (0xD000 ^ offset, so that the next offset adds 0 as well).
int32_t plain_call(int32_t zero) { return Plain_Call(0xD000, 0x0A + zero); }

// The ns a call takes, and its ratio to a plain call: loops of the call and
// of the plain call take turns, and the fastest loop of each counts (on a
// shared machine single loops may take twice as long).
template <typename Call>
void per_call(benchmark::State& state, Call call) {
  double ns = 1e300, plain_ns = 1e300;
  for (auto _ : state) {
    plain_ns = std::min(plain_ns, timed_loop(kCalls, plain_call));
    ns = std::min(ns, timed_loop(kCalls, call));
  }
  state.counters["ns_per_call"] = ns / kCalls;
  state.counters["x_plain_call"] = ns / plain_ns;
}

void BM_PlainCall(benchmark::State& state) { per_call(state, plain_call); }
BENCHMARK(BM_PlainCall);

// The floor of a driver call: one that steps a stored value on, as the
// clock is stepped (the next call's step waits for this one's store).
void BM_StepCall(benchmark::State& state) {
  per_call(state, [](int32_t zero) { return Step_Call(0xD000, 0x0A + zero); });
}
BENCHMARK(BM_StepCall);

// The status register of an idle VX-426: every read a busy poll.
void BM_StatusRead(benchmark::State& state) {
  const int32_t base = open_one("VX-426", false);
  if (base < 0) state.SkipWithError("the bench did not open");
  per_call(state, [&](int32_t zero) { return ReadWord(base, 0x0A + zero); });
  Close_Driver();
}
BENCHMARK(BM_StatusRead);

// The status register of a VX-426 pacing at 40 kHz: each repeated read
// moves the clock on to the next pulse, which the read after it makes (one
// pulse every third read), as in a status wait.
void BM_StatusReadPacing(benchmark::State& state) {
  const int32_t base = open_one("VX-426", false);
  if (base < 0) state.SkipWithError("the bench did not open");
  WriteWord(base, 0x00, 0x0000);
  WriteWord(base, 0x12, 1000);
  WriteWord(base, 0x12, 0);
  WriteWord(base, 0x06, 0x81);
  per_call(state, [&](int32_t zero) { return ReadWord(base, 0x0A + zero); });
  Close_Driver();
}
BENCHMARK(BM_StatusReadPacing);

// The data register of a VX-426, a manual sampling of 1024 channels
// refilling it every 1024 reads.
void BM_DataRead(benchmark::State& state) {
  const int32_t base = open_one("VX-426", false);
  if (base < 0) state.SkipWithError("the bench did not open");
  WriteWord(base, 0x00, 1023);  // 1024 channels a scan
  int n = 0;
  per_call(state, [&](int32_t zero) {
    if (n++ % 1024 == 0) ReadWord(base, 0x0C);
    return ReadWord(base, 0x00 + zero);
  });
  Close_Driver();
}
BENCHMARK(BM_DataRead);

// A status wait of 2 s virtual time (each read followed by a 1 µs step), traced.
void BM_TracedPoll(benchmark::State& state) {
  constexpr int kReads = 1'000'000;
  for (auto _ : state) {
    const int32_t base = open_one("VX-426", true);
    if (base < 0) state.SkipWithError("the bench did not open");
    for (int i = 0; i < kReads; ++i) {
      benchmark::DoNotOptimize(ReadWord(base, 0x0A));
      Regio_Clock_ns(1000);
    }
    Close_Driver();
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_TracedPoll)->Unit(benchmark::kMillisecond);

// The status read of BM_StatusRead with the trace on: a poll that the trace
// folds into one line.
void BM_StatusReadTraced(benchmark::State& state) {
  const int32_t base = open_one("VX-426", true);
  if (base < 0) state.SkipWithError("the bench did not open");
  per_call(state, [&](int32_t zero) { return ReadWord(base, 0x0A + zero); });
  Close_Driver();
}
BENCHMARK(BM_StatusReadTraced);

uint32_t tick() { return Regio_Tick_ms(); }

// The 16M-word FIFO filled by the pacer and read empty, one sample per
// status poll, as the HM-230 self-test's FIFO count does.
void BM_SixteenMegawords(benchmark::State& state) {
  int64_t samples = 0;
  for (auto _ : state) {
    const int32_t base = open_one("HM-230-16MW", false);
    if (base < 0) state.SkipWithError("the bench did not open");
    ReadWord(base, 0x0E);
    WriteWord(base, 0x00, 0x0007);
    WriteWord(base, 0x10, 0x00);
    WriteWord(base, 0x12, 0x02A8);
    WriteWord(base, 0x12, 0x0000);
    WriteWord(base, 0x06, 0x81);
    while ((ReadWord(base, 0x0A) & 0x04) == 0) tick();  // full
    WriteWord(base, 0x06, 0x00);
    do {
      ReadWord(base, 0x00);
      ++samples;
      tick();
    } while ((ReadWord(base, 0x0A) & 0x01) != 0);  // until empty
    Close_Driver();
  }
  state.SetItemsProcessed(samples);
}
BENCHMARK(BM_SixteenMegawords)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
