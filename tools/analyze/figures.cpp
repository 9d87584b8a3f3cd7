#include "figures.h"

#include <fftw3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace figures {

namespace {

// Uniform in [0, 1): splitmix64, the same on every machine.
double uniform01(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

// The 4-term Blackman-Harris window: side lobes below -92 dB, so a 16-bit
// converter's noise floor shows beside a full-scale sine; its main lobe is
// 4 bins to each side.
constexpr size_t kLobe = 4;
// The harmonics counted: the 2nd to the 6th, the ones a converter's
// nonlinearity makes most; more would leave a short dump few bins for its noise.
constexpr int kLastHarmonic = 6;
// The window of n samples, made once for the n of a dump (every channel of
// it has the same): one cosine a sample, its multiples by Chebyshev's
// recurrence.
const std::vector<double>& window_of(size_t n) {
  static std::vector<double> w;
  if (w.size() != n) {
    w.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const double c = std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
      const double c2 = 2 * c * c - 1;
      const double c3 = (4 * c * c - 3) * c;
      w[i] = 0.35875 - 0.48829 * c + 0.14128 * c2 - 0.01168 * c3;
    }
  }
  return w;
}

// A frequency folded into the band 0 ... rate / 2, as sampling aliases it.
double folded(double f, double rate) {
  f = std::fmod(f, rate);
  return f > rate / 2 ? rate - f : f;
}

double db(double ratio) { return 10 * std::log10(ratio); }

}  // namespace

plot::Histogram histogram_of(std::span<const int32_t> values, size_t channel) {
  plot::Histogram h;
  h.channel = channel;
  if (values.empty()) return h;
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  h.lo = *lo;
  h.counts.assign(static_cast<size_t>(*hi - *lo) + 1, 0);
  for (const int32_t v : values) ++h.counts[static_cast<size_t>(v - h.lo)];
  return h;
}

void add_ideal(plot::Histogram& h, const analog::Input& input, const samples::Scale& scale) {
  uint64_t samples = 0;
  for (const uint64_t c : h.counts) samples += c;
  if (samples == 0) return;
  // The input drawn at evenly spread phases of its sine with noise from a
  // fixed generator: enough draws that the shape is smooth.
  constexpr size_t kDraws = 100'000;
  const int32_t lowest = scale.format == samples::CodeFormat::OffsetBinary ? 0 : -32768;
  const int32_t highest = lowest + 65535;
  std::vector<int32_t> drawn(kDraws);
  uint64_t state = 1;
  for (size_t i = 0; i < kDraws; ++i) {
    const double t_ms = (static_cast<double>(i) + 0.5) / kDraws * input.period_ms;
    double mv = analog::level_mv(input, t_ms);
    if (input.noise_mv != 0) mv += input.noise_mv * (2 * uniform01(state) - 1);
    if (input.noise_rms_mv != 0) {
      const double u1 = 1 - uniform01(state);
      const double u2 = uniform01(state);
      mv += input.noise_rms_mv * std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
    }
    const double value = lowest + std::nearbyint((mv / 1000 - scale.lo_v) / scale.step_v());
    drawn[i] = static_cast<int32_t>(std::clamp(value, static_cast<double>(lowest), static_cast<double>(highest)));
  }
  const auto [lo, hi] = std::minmax_element(drawn.begin(), drawn.end());
  const int32_t new_lo = std::min(h.lo, *lo);
  const int32_t new_hi = std::max(h.counts.empty() ? *hi : h.lo + static_cast<int32_t>(h.counts.size()) - 1, *hi);
  std::vector<uint64_t> counts(static_cast<size_t>(new_hi - new_lo) + 1, 0);
  for (size_t k = 0; k < h.counts.size(); ++k) counts[k + static_cast<size_t>(h.lo - new_lo)] = h.counts[k];
  h.counts = std::move(counts);
  h.lo = new_lo;
  h.ideal.assign(h.counts.size(), 0.0);
  const double each = static_cast<double>(samples) / kDraws;
  for (const int32_t v : drawn) h.ideal[static_cast<size_t>(v - h.lo)] += each;
}

Sine sine_of(std::span<const int32_t> values, double rate_hz) {
  Sine s;
  const size_t n = values.size();
  if (n < kMinSineScans) {
    s.problem =
        std::to_string(n) + " scans are too few for a spectrum (at least " + std::to_string(kMinSineScans) + ")";
    return s;
  }
  const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
  if (*lowest == *highest) {
    s.problem = "every sample reads the same code";
    return s;
  }
  // The mean taken through the window, so that DC leaves nothing.
  const std::vector<double>& w = window_of(n);
  double mean = 0;
  double weights = 0;
  for (size_t i = 0; i < n; ++i) {
    mean += values[i] * w[i];
    weights += w[i];
  }
  mean /= weights;
  const size_t bins = n / 2 + 1;
  if (n > static_cast<size_t>(INT_MAX)) {
    s.problem = std::to_string(n) + " scans are more than one spectrum takes";
    return s;
  }
  double* in = fftw_alloc_real(n);
  fftw_complex* out = fftw_alloc_complex(bins);
  const fftw_plan plan =
      in != nullptr && out != nullptr ? fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE) : nullptr;
  if (plan == nullptr) {
    fftw_free(out);
    fftw_free(in);
    s.problem = "not enough memory for a spectrum of " + std::to_string(n) + " scans";
    return s;
  }
  double sum_w = 0;
  double sum_w2 = 0;
  for (size_t i = 0; i < n; ++i) {
    sum_w += w[i];
    sum_w2 += w[i] * w[i];
    in[i] = (values[i] - mean) * w[i];
  }
  fftw_execute(plan);
  std::vector<double> power(bins);
  for (size_t k = 0; k < bins; ++k) power[k] = out[k][0] * out[k][0] + out[k][1] * out[k][1];
  fftw_destroy_plan(plan);
  fftw_free(out);
  fftw_free(in);

  // dBFS: a full-scale sine's peak bin is 0 dB.
  const double full_scale_peak = std::ldexp(1.0, kBits - 1) * sum_w / 2;
  s.dbfs.resize(bins);
  for (size_t k = 0; k < bins; ++k) s.dbfs[k] = db(std::max(power[k], 1e-30) / (full_scale_peak * full_scale_peak));

  // The fundamental: the strongest bin beside DC's lobe.
  size_t peak = kLobe + 1;
  if (peak >= bins) {
    s.problem = std::to_string(n) + " scans are too few for a spectrum";
    return s;
  }
  for (size_t k = peak; k < bins; ++k) {
    if (power[k] > power[peak]) peak = k;
  }
  if (peak <= 2 * kLobe) {
    s.problem = "fewer than " + std::to_string(2 * kLobe + 1) + " periods of the signal in " + std::to_string(n) +
                " scans: too few for a spectrum";
    return s;
  }
  std::vector<bool> taken(bins, false);
  auto lobe = [&](size_t centre, double& sum, double& moment) {
    sum = 0;
    moment = 0;
    const size_t from = centre > kLobe ? centre - kLobe : 0;
    const size_t to = std::min(bins - 1, centre + kLobe);
    for (size_t k = from; k <= to; ++k) {
      if (taken[k]) continue;
      sum += power[k];
      moment += power[k] * static_cast<double>(k);
      taken[k] = true;
    }
  };
  double total = 0;
  for (size_t k = kLobe + 1; k < bins; ++k) total += power[k];
  for (size_t k = 0; k <= kLobe; ++k) taken[k] = true;
  double fundamental = 0;
  double moment = 0;
  lobe(peak, fundamental, moment);
  s.signal_share = total > 0 ? fundamental / total : 0;
  const double bin_hz = rate_hz / static_cast<double>(n);
  s.frequency_hz = moment / fundamental * bin_hz;
  s.marks_hz.push_back(s.frequency_hz);

  // The harmonics, where their lobes are free.
  std::vector<double> harmonic_sums;
  for (int h = 2; h <= kLastHarmonic; ++h) {
    const double f = folded(h * s.frequency_hz, rate_hz);
    const auto k = static_cast<size_t>(std::lround(f / bin_hz));
    if (k >= bins || taken[k]) continue;
    double sum = 0;
    double unused = 0;
    lobe(k, sum, unused);
    harmonic_sums.push_back(sum);
    s.marks_hz.push_back(f);
  }
  // The noise: every bin left, as a mean per bin; the lobes carry as much
  // noise as any bins, which is taken off them.
  double noise = 0;
  size_t noise_bins = 0;
  for (size_t k = kLobe + 1; k < bins; ++k) {
    if (taken[k]) continue;
    noise += power[k];
    ++noise_bins;
  }
  if (noise_bins < 8) {
    s.problem = std::to_string(n) + " scans leave too few bins for the noise";
    return s;
  }
  const double per_bin = noise / static_cast<double>(noise_bins);
  const double lobe_noise = per_bin * (2 * kLobe + 1);
  const double signal = std::max(fundamental - lobe_noise, 1e-30);
  double harmonics = 0;
  for (const double h : harmonic_sums) harmonics += std::max(h - lobe_noise, 0.0);
  // Powers: a tone whose lobe sums to S has the mean square 2 S / (N sum w^2);
  // noise with a mean of m per bin has m / sum w^2. The ratios keep N m / 2.
  const double noise_total = std::max(per_bin * static_cast<double>(n) / 2, 1e-30);
  s.amplitude_lsb = std::sqrt(4 * signal / (static_cast<double>(n) * sum_w2));
  s.snr_db = db(signal / noise_total);
  s.sinad_db = db(signal / (noise_total + harmonics));
  s.thd_db = db(std::max(harmonics, 1e-30) / signal);
  s.enob = (s.sinad_db - 1.76) / 6.02;
  // The largest spur: the strongest lobe beside DC's and the fundamental's.
  double spur = 0;
  for (size_t k = 2 * kLobe + 1; k < bins; ++k) {
    const size_t from = k - kLobe;
    const size_t to = std::min(bins - 1, k + kLobe);
    if (from <= peak + kLobe && to + kLobe >= peak) continue;  // the fundamental's own lobe
    double sum = 0;
    for (size_t j = from; j <= to; ++j) sum += power[j];
    spur = std::max(spur, sum);
  }
  s.sfdr_db = db(fundamental / std::max(spur, 1e-30));
  return s;
}

bool holds_sine(const Sine& sine) {
  return sine.problem.empty() && sine.signal_share >= 0.5 && sine.amplitude_lsb >= 16;
}

double scan_rate_hz(std::string_view title) {
  // The pacer of each sampling check: the base clock (10 MHz where the
  // divider is a pair of counts N1 x N2, 40 MHz where it is one count) over
  // the divider.
  // clang-format off
  static constexpr struct { std::string_view model; double hz; } kRates[] = {
    {"VX-424", 10e6 / 3200}, {"VX-420", 10e6 / 1280}, {"VX-416", 10e6 / 320},  {"VX-422", 10e6 / 3200},
    {"VX-428", 10e6 / (32768.0 * 12)},  {"VX-412", 10e6 / 800}, {"VX-414", 10e6 / 4800},
    {"VX-418", 40e6 / 1280}, {"VX-426", 40e6 / 360},  {"HM-230", 40e6 / 360},  {"VX-410", 40e6 / 480},
  };
  // clang-format on
  for (const auto& r : kRates) {
    if (title.find(r.model) != std::string_view::npos) return r.hz;
  }
  return 0;
}

}  // namespace figures
