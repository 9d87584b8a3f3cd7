// One simulated analog input, as the bench file and the unit file describe
// it: a DC level, a sine with one harmonic, uniform and Gaussian noise, in
// mV; and the channel's own offset and gain error, applied to what it
// converts. The noise source is the caller's (the bench fixes it by sample,
// the units draw it).
#pragma once

#include <cmath>
#include <numbers>

namespace analog {

struct Input {
  double dc_mv = 0;
  double sine_mv = 0;  // amplitude
  double period_ms = 1000;
  double phase_deg = 0;
  double noise_mv = 0;  // peak: the noise is uniform in -noise ... +noise
  // The bench's further keys (the unit file leaves them 0).
  int harmonic = 0;           // order of the sine's harmonic (2 ... 10), 0: none
  double harmonic_mv = 0;     // its amplitude, in phase with the sine's own
  double noise_rms_mv = 0;    // Gaussian noise, its standard deviation
  double offset_mv = 0;       // the channel's offset error, added to what it converts
  double gain_error_pct = 0;  // the channel's gain error: the input converted as input x (1 + gain_error_pct / 100)
};

// The input's level at time t_ms without its noise.
inline double level_mv(const Input& in, double t_ms) {
  double mv = in.dc_mv;
  if (in.sine_mv != 0 || in.harmonic_mv != 0) {
    const double turn = 2 * std::numbers::pi * (t_ms / in.period_ms + in.phase_deg / 360.0);
    mv += in.sine_mv * std::sin(turn);
    if (in.harmonic != 0) mv += in.harmonic_mv * std::sin(in.harmonic * turn);
  }
  return mv;
}

// What the channel converts of an input of `mv`: its gain error and offset.
inline double converted_mv(const Input& in, double mv) { return mv * (1 + in.gain_error_pct / 100) + in.offset_mv; }

// A standard normal number from two uniform ones in [-1, 1) (Box-Muller).
inline double gaussian(double u1, double u2) {
  const double r = std::sqrt(-2 * std::log((u1 + 1) / 2 + 0x1.0p-54));
  return r * std::cos(std::numbers::pi * (u2 + 1));
}

}  // namespace analog
