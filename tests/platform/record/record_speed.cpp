// The cost of recording and replaying, as ratios in one run: a self-test on
// its default bench without the recording library, with it, and answered
// from the recording it made without the bench; and with the library in
// front switched off (REGIO_RECORD=off: every call passed straight on),
// the floor of any library in front of the driver. Counters: recorded,
// replayed and switched off as multiples of the plain run's processor time
// (user and system time of the program: steady on a machine that other
// work shares; the wall time ratios beside them), and the recording's size.
//
//   build/default/bin/record_speed                      (hm230diag: 94 million calls)
//   build/default/bin/record_speed --benchmark_filter=/vx424diag
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <string>

#include "child_seconds.h"

namespace {

namespace ts = testing_support;
using record_speed::Seconds;
using record_speed::seconds_of;

void BM_RecordAndReplay(benchmark::State& state, const char* program) {
  const std::string file = ts::scratch_dir() + "/" + program + ".regrec";
  const ts::Launch plain{.program = program, .trace = false};
  ts::Launch recorded = plain;
  recorded.env = {"LD_LIBRARY_PATH=" RECORD_LIB_DIR, "REGIO_RECORD=" + file, "REGIO_RECORD_DRIVER=" BENCH_LIBRARY};
  ts::Launch replayed = plain;
  replayed.env = {"LD_LIBRARY_PATH=" REPLAY_LIB_DIR, "REGIO_REPLAY=" + file};
  ts::Launch off = plain;
  off.env = {"LD_LIBRARY_PATH=" RECORD_LIB_DIR, "REGIO_RECORD=off", "REGIO_RECORD_DRIVER=" BENCH_LIBRARY};
  Seconds plain_s, recorded_s, replayed_s, off_s;
  for (auto _ : state) {
    ts::Run a, b, c, d;
    plain_s = seconds_of(plain, a);
    recorded_s = seconds_of(recorded, b);
    replayed_s = seconds_of(replayed, c);
    off_s = seconds_of(off, d);
    if (b.out != a.out || c.out != a.out || d.out != a.out || b.status != a.status || c.status != a.status ||
        d.status != a.status) {
      state.SkipWithError(
          (std::string(program) + ": the recorded, replayed or switched-off run differs from the plain one").c_str());
      return;
    }
  }
  struct stat st {};
  stat(file.c_str(), &st);
  state.counters["plain_cpu_s"] = plain_s.cpu;
  state.counters["recorded_per_plain"] = recorded_s.cpu / plain_s.cpu;
  state.counters["replayed_per_plain"] = replayed_s.cpu / plain_s.cpu;
  state.counters["off_per_plain"] = off_s.cpu / plain_s.cpu;
  state.counters["recorded_per_plain_wall"] = recorded_s.wall / plain_s.wall;
  state.counters["replayed_per_plain_wall"] = replayed_s.wall / plain_s.wall;
  state.counters["recording_MB"] = static_cast<double>(st.st_size) / 1e6;
}

BENCHMARK_CAPTURE(BM_RecordAndReplay, hm230diag, "hm230diag")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RecordAndReplay, vx424diag, "vx424diag")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
