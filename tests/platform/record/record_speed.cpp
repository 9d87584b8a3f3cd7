// The cost of recording and replaying, as ratios in one run: a self-test on
// its default bench without the recording library, with it, and answered
// from the recording it made without the bench. Counters: recorded and
// replayed as multiples of the plain run's wall time, the recording's size
// and the calls it holds.
//
//   build/default/bin/record_speed                      (hm230diag: 94 million calls)
//   build/default/bin/record_speed --benchmark_filter=/vx424diag
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "run_program.h"

namespace {

namespace ts = testing_support;

double seconds_of(const ts::Launch& launch, ts::Run& result) {
  const auto start = std::chrono::steady_clock::now();
  result = ts::run(launch);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RecordAndReplay(benchmark::State& state, const char* program) {
  const std::string file = ts::scratch_dir() + "/" + program + ".regrec";
  const ts::Launch plain{.program = program, .trace = false};
  ts::Launch recorded = plain;
  recorded.env = {"LD_LIBRARY_PATH=" RECORD_LIB_DIR, "REGIO_RECORD=" + file, "REGIO_RECORD_DRIVER=" BENCH_LIBRARY};
  ts::Launch replayed = plain;
  replayed.env = {"LD_LIBRARY_PATH=" REPLAY_LIB_DIR, "REGIO_REPLAY=" + file};
  double plain_s = 0, recorded_s = 0, replayed_s = 0;
  for (auto _ : state) {
    ts::Run a, b, c;
    plain_s = seconds_of(plain, a);
    recorded_s = seconds_of(recorded, b);
    replayed_s = seconds_of(replayed, c);
    if (b.out != a.out || c.out != a.out || b.status != a.status || c.status != a.status) {
      state.SkipWithError((std::string(program) + ": the recorded or replayed run differs from the plain one").c_str());
      return;
    }
  }
  struct stat st {};
  stat(file.c_str(), &st);
  state.counters["plain_s"] = plain_s;
  state.counters["recorded_per_plain"] = recorded_s / plain_s;
  state.counters["replayed_per_plain"] = replayed_s / plain_s;
  state.counters["recording_MB"] = static_cast<double>(st.st_size) / 1e6;
}

BENCHMARK_CAPTURE(BM_RecordAndReplay, hm230diag, "hm230diag")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RecordAndReplay, vx424diag, "vx424diag")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
