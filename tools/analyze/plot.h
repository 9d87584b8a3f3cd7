// Pictures of a saved run, drawn into PNGs without a display: the dump (one
// trace per channel against the scan), the histogram of codes and the
// spectrum of a sine, one panel per channel.
//
// Every picture draws at most a minimum and a maximum per pixel column and
// channel, so it costs the same for 200 scans as for 20 million: the work
// that grows with the dump is one pass over its samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "samples.h"

class QGuiApplication;

namespace plot {

// Qt's application for the pictures of one process (Qt draws text only with
// one; the offscreen platform needs no display): made once, so that its
// fonts are found once, and gone with the object. A picture drawn with no
// session makes an application of its own for the time it is drawn.
class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

 private:
  std::unique_ptr<QGuiApplication> app_;
};

inline constexpr int kMinWidth = 200;
inline constexpr int kMinHeight = 150;
inline constexpr int kMaxSide = 10000;

struct Picture {
  int width = 1200;
  int height = 700;
  std::string title;
  std::vector<size_t> channels;  // of the dump, in legend order
};

// "WxH" in pixels, each side kMinWidth x kMinHeight to kMaxSide, digits only
// (no sign, no blank, nothing after): false for anything else.
bool parse_size(std::string_view text, int& width, int& height);

// The PNG's bytes; empty when it could not be made.
std::string dump_png(const samples::Dump& dump, const samples::Scale& scale, const Picture& picture);

// One channel's codes counted: counts[i] samples read the value lo + i.
// `ideal`, when not empty, is what an ideal converter would have counted for
// the same number of samples of the channel's input, over the same values.
struct Histogram {
  size_t channel = 0;
  int32_t lo = 0;
  std::vector<uint64_t> counts;
  std::vector<double> ideal;
};
std::string histogram_png(const std::vector<Histogram>& histograms, const samples::Scale& scale,
                          const Picture& picture);

// One channel's spectrum: dBFS per frequency bin, from 0 to rate / 2 in
// equal steps; the fundamental and its harmonics are marked.
struct Spectrum {
  size_t channel = 0;
  double rate_hz = 0;
  std::vector<double> dbfs;
  std::vector<double> marks_hz;  // the fundamental first, then the harmonics
};
std::string spectrum_png(const std::vector<Spectrum>& spectra, const Picture& picture);

}  // namespace plot
