// The figures an engineer trims a board by, worked out from a channel's
// values: noise in LSB with the resolution it leaves, the histogram of
// codes beside the ideal converter's, and the figures of a sine (frequency,
// amplitude, SNR, SINAD, THD, SFDR, ENOB) from a windowed FFT.
//
// Definitions (docs/adjusting.md gives them with their sources; noise and
// resolution are in samples.h):
// - SNR, SINAD, THD, SFDR and ENOB = (SINAD - 1.76 dB) / 6.02 dB as the
//   usual converter test standard defines them, the harmonics being the 2nd
//   to the 6th, folded into the band.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analog_input.h"
#include "plot.h"
#include "samples.h"

namespace figures {

inline constexpr int kBits = samples::kBits;

// The channel's values counted, from the smallest to the largest.
plot::Histogram histogram_of(std::span<const int32_t> values, size_t channel);
// What an ideal converter of `scale` counts for as many samples of `input`
// (its level, sine and noise, without the channel's offset and gain error),
// over the histogram's values widened to hold both.
void add_ideal(plot::Histogram& histogram, const analog::Input& input, const samples::Scale& scale);

// The shortest dump a spectrum is taken of.
inline constexpr size_t kMinSineScans = 64;

struct Sine {
  std::string problem;  // why there are no figures; empty when there are
  double frequency_hz = 0;
  double amplitude_lsb = 0;  // peak
  double snr_db = 0;
  double sinad_db = 0;
  double thd_db = 0;
  double sfdr_db = 0;
  double enob = 0;
  double signal_share = 0;       // of the power beside DC that the fundamental holds
  std::vector<double> dbfs;      // per bin, 0 ... rate / 2
  std::vector<double> marks_hz;  // fundamental, then the harmonics found
};
Sine sine_of(std::span<const int32_t> values, double rate_hz);
// A channel that holds a sine: the fundamental carries most of the power
// beside DC and is more than a few codes high.
bool holds_sine(const Sine& sine);

// The scan rate of the sampling check whose title names `title`'s model, as
// its pacer is set; 0 when the title names none.
double scan_rate_hz(std::string_view title);

}  // namespace figures
