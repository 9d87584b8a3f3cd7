// What a picture costs beside the analysis it comes with: a dump of 8
// channels of N scans, as text, read and analysed as daq_analyze does (the
// statistics, the noise, the sine figures) and then drawn as each picture.
// `x_report` is (analysis + picture) / analysis in CPU time, measured in the
// same iterations (so it holds on a loaded machine); `bytes_per_second` the
// dump's text read and analysed.
//
//   build/default/bin/analyze_bench
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "figures.h"
#include "plot.h"
#include "samples.h"

namespace {

// Eight channels: sines of several frequencies with a little noise, as a
// sampling check prints them.
const std::string& dump_text(size_t scans) {
  static std::string text;
  static size_t made = 0;
  if (made != scans) {
    text = "VX-416 \xe5\x8b\x95\xe4\xbd\x9c\n";
    text.reserve(scans * 41 + 64);
    uint64_t state = 1;
    char code[8];
    for (size_t s = 0; s < scans; ++s) {
      for (int ch = 0; ch < 8; ++ch) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double noise = static_cast<double>(state >> 61) - 3.5;
        const double v = 32768 + 20000 * std::sin(2 * std::numbers::pi * static_cast<double>(s) / 997.3 * (ch + 1));
        std::snprintf(code, sizeof code, "%04x ", static_cast<unsigned>(v + noise) & 0xFFFF);
        text += code;
      }
      text += '\n';
    }
    made = scans;
  }
  return text;
}

struct Analysis {
  samples::Transcript transcript;
  std::vector<std::vector<int32_t>> columns;
  std::vector<figures::Sine> sines;
};

double cpu_s() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

Analysis analyse(const std::string& text, const samples::Scale& scale) {
  Analysis a;
  std::istringstream in(text);
  a.transcript = samples::read_transcript(in);
  const samples::Dump& dump = *a.transcript.dump;
  for (size_t ch = 0; ch < dump.channels; ++ch) {
    std::vector<int32_t>& values = a.columns.emplace_back();
    values.reserve(dump.scans());
    for (size_t i = ch; i < dump.codes.size(); i += dump.channels) values.push_back(scale.value(dump.codes[i]));
    const samples::Stats s = samples::stats_of(values);
    benchmark::DoNotOptimize(samples::resolution_of(s.sd));
    a.sines.push_back(figures::sine_of(values, 31250));
  }
  return a;
}

enum Kind { kDump, kHistogram, kSpectrum };

std::string draw(Kind kind, const Analysis& a, const samples::Scale& scale) {
  plot::Picture picture{.width = 1200, .height = 700, .title = "bench", .channels = {0, 1, 2, 3, 4, 5, 6, 7}};
  if (kind == kDump) return plot::dump_png(*a.transcript.dump, scale, picture);
  if (kind == kHistogram) {
    std::vector<plot::Histogram> histograms;
    for (size_t ch = 0; ch < a.columns.size(); ++ch) histograms.push_back(figures::histogram_of(a.columns[ch], ch));
    return plot::histogram_png(histograms, scale, picture);
  }
  std::vector<plot::Spectrum> spectra;
  for (size_t ch = 0; ch < a.sines.size(); ++ch) {
    spectra.push_back(
        plot::Spectrum{.channel = ch, .rate_hz = 31250, .dbfs = a.sines[ch].dbfs, .marks_hz = a.sines[ch].marks_hz});
  }
  return plot::spectrum_png(spectra, picture);
}

void BM_Analysis(benchmark::State& state) {
  const std::string& text = dump_text(static_cast<size_t>(state.range(0)));
  const samples::Scale scale;
  for (auto _ : state) benchmark::DoNotOptimize(analyse(text, scale));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_Picture(benchmark::State& state) {
  const std::string& text = dump_text(static_cast<size_t>(state.range(0)));
  const auto kind = static_cast<Kind>(state.range(1));
  const samples::Scale scale;
  double analysis_s = 0;
  double picture_s = 0;
  for (auto _ : state) {
    const double t0 = cpu_s();
    const Analysis a = analyse(text, scale);
    const double t1 = cpu_s();
    const std::string png = draw(kind, a, scale);
    const double t2 = cpu_s();
    if (png.empty()) state.SkipWithError("no picture");
    analysis_s += t1 - t0;
    picture_s += t2 - t1;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["x_report"] = (analysis_s + picture_s) / analysis_s;
  state.SetLabel(kind == kDump ? "dump" : kind == kHistogram ? "histogram" : "spectrum");
}

// 200 scans (a sampling check's dump), 100,000 (about 4 MB) and 2,500,000
// (about 100 MB).
BENCHMARK(BM_Analysis)->Arg(200)->Arg(100'000)->Arg(2'500'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Picture)
    ->ArgsProduct({{200, 100'000, 2'500'000}, {kDump, kHistogram, kSpectrum}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const plot::Session session;  // as daq_analyze: one application for all its pictures
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
