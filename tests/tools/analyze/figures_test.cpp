// The figures of daq_analyze against values worked out by hand from bench
// inputs whose offset, gain error, noise and harmonic are set; the histogram
// and spectrum pictures decoded and their peaks found; the options that
// once made it loop or misread a size.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

using testing_support::Launch;
using Output = testing_support::Run;

Output analyze(std::vector<std::string> args, std::string keys = {}) {
  Launch launch{.program = testing_support::program_path("daq_analyze"), .args = std::move(args)};
  launch.keys = std::move(keys);
  launch.trace = false;
  launch.deadline = std::chrono::seconds(60);  // a loop that never ends fails here
  return testing_support::run(launch);
}

// VX-418: 319 scans of 16 channels at 31250 scans a second (40 MHz / 1280).
//
// ch 0: 5000 mV through a gain error of +0.1 % and an offset of +1.25 mV:
//   5006.25 mV, code 32768 + 5006.25 / 0.3125 = 48788 (the ideal 48768,
//   +16 LSB of gain and +4 of offset), no noise: 16 bits effective.
// ch 1: -2000 mV (26368) with Gaussian noise of 1 mV rms = 3.2 LSB, and the
//   quantization's 1/12 LSB^2: sqrt(3.2^2 + 1/12) = 3.213 LSB rms;
//   effective log2(65536 / 3.213) = 14.32 bits, noise-free
//   log2(65536 / (6.6 x 3.213)) = 11.59 bits.
// ch 2: 1000 mV with uniform noise of +-2 mV = +-6.4 LSB: 6.4 / sqrt(3) =
//   3.695 LSB rms, with quantization 3.706.
// ch 3: a full-scale sine, 10000 mV = 32000 LSB, of 1 / 0.50286 ms =
//   1988.63 Hz, with Gaussian noise of 1 mV rms: SNR = 20 log10((10000 /
//   sqrt 2) / sqrt(1 + 0.3125^2 / 12)) = 76.95 dB; ENOB = (76.95 - 1.76) /
//   6.02 = 12.49 bits.
// ch 4: a sine of 8000 mV, 1 / 0.713 ms = 1402.52 Hz, with a 3rd harmonic of
//   8 mV and no noise: THD = 20 log10(8 / 8000) = -60 dB, SFDR 60 dB,
//   SINAD about 60 dB and ENOB (60 - 1.76) / 6.02 = 9.67 bits.
constexpr const char* kBench =
    "[[board]]\nslot = 0\nmodel = \"VX-418\"\n"
    "[[board.input]]\nch = 0\ndc = 5000.0\ngain_error = 0.1\noffset = 1.25\n"
    "[[board.input]]\nch = 1\ndc = -2000.0\nnoise_rms = 1.0\n"
    "[[board.input]]\nch = 2\ndc = 1000.0\nnoise = 2.0\n"
    "[[board.input]]\nch = 3\nsine = { amplitude = 10000.0, period_ms = 0.50286 }\nnoise_rms = 1.0\n"
    "[[board.input]]\nch = 4\nsine = { amplitude = 8000.0, period_ms = 0.713, harmonic = 3, harmonic_amplitude = "
    "8.0 }\n";

// The saved run of vx418chk on kBench, and the bench file, made once.
struct Run418 {
  std::string run_file;
  std::string bench_file;
};
const Run418& run418() {
  static const Run418 run = [] {
    Launch launch{.program = "vx418chk", .keys = "E"};
    launch.bench = kBench;
    launch.trace = false;
    const Output out = testing_support::run(launch);
    EXPECT_EQ(out.status, 0) << out.err;
    return Run418{testing_support::scratch_file("vx418.txt", out.out),
                  testing_support::scratch_file("vx418.toml", kBench)};
  }();
  return run;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines that follow the heading line `heading` up to the next empty one.
std::vector<std::string> section(const std::string& text, const std::string& heading) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& line : lines_of(text)) {
    if (in && line.empty()) break;
    if (in) out.push_back(line);
    if (line.rfind(heading, 0) == 0) in = true;
  }
  return out;
}

// The row of channel `ch` in a table (the lines of a section), its numbers.
std::vector<double> numbers_of(const std::vector<std::string>& rows, int ch) {
  for (const std::string& row : rows) {
    std::istringstream in(row);
    int first = -1;
    if (!(in >> first) || first != ch) continue;
    std::vector<double> values;
    for (double v; in >> v;) values.push_back(v);
    return values;
  }
  return {};
}

TEST(AnalyzeFigures, OffsetGainAndNoiseOfTheBenchInputs) {
  const Output run = analyze({run418().run_file});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> table = section(run.out, "dump: 319 scans of 16 channels");
  ASSERT_FALSE(table.empty()) << run.out;
  EXPECT_EQ(table[1],
            "     0     319  48788  48788   48788.00     0.00      0  +5.0062500  +5.0062500  +5.0062500  0.0000000  "
            "0.0000000");
  const std::vector<std::string> noise = section(run.out, "noise: LSB rms; bits of 16");
  EXPECT_EQ(noise.at(1), "     0     0.00     16.00      16.00");
  const std::vector<double> gauss = numbers_of(noise, 1);
  ASSERT_EQ(gauss.size(), 3u) << run.out;
  EXPECT_NEAR(gauss[0], 3.213, 0.12 * 3.213) << "rms LSB (319 samples: the sd within 12 %)";
  EXPECT_NEAR(gauss[1], 14.32, 0.18);
  EXPECT_NEAR(gauss[2], 11.59, 0.18);
  EXPECT_NEAR(gauss[1] - gauss[2], std::log2(6.6), 0.01) << "noise-free is log2(6.6) below effective";
  const std::vector<double> uniform = numbers_of(noise, 2);
  ASSERT_EQ(uniform.size(), 3u);
  EXPECT_NEAR(uniform[0], 3.706, 0.12 * 3.706);
  const std::vector<double> stats = numbers_of(table, 2);
  ASSERT_GE(stats.size(), 6u);
  EXPECT_GE(stats[1], 35968 - 7) << "uniform noise stays within +-6.4 LSB";
  EXPECT_LE(stats[2], 35968 + 7);
  // The sines are signals: their figures, not a noise.
  EXPECT_EQ(noise.at(4), "     3   (a sine: its figures below)");
  EXPECT_EQ(noise.at(5), "     4   (a sine: its figures below)");
}

TEST(AnalyzeFigures, SineFiguresAgainstTheFormulas) {
  const Output run = analyze({run418().run_file});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> sines = section(
      run.out,
      "sine: 31250 scans a second (the pacer of the model in the title); Blackman-Harris window, harmonics 2 to 6");
  ASSERT_EQ(sines.size(), 3u) << "found by themselves: channels 3 and 4 only\n" << run.out;
  EXPECT_EQ(sines[0], "    ch frequency Hz amplitude V ampl LSB   SNR dB SINAD dB   THD dB  SFDR dB   ENOB");
  const std::vector<double> noisy = numbers_of(sines, 3);
  ASSERT_EQ(noisy.size(), 8u) << run.out;
  EXPECT_NEAR(noisy[0], 1988.63, 1988.63 * 1e-4) << "frequency";
  EXPECT_NEAR(noisy[1], 10.0, 0.01) << "amplitude V";
  EXPECT_NEAR(noisy[2], 32000, 32) << "amplitude LSB";
  EXPECT_NEAR(noisy[3], 76.95, 1.5) << "SNR";
  EXPECT_NEAR(noisy[4], 76.95, 1.5) << "SINAD: no harmonic";
  EXPECT_NEAR(noisy[7], 12.49, 0.25) << "ENOB";
  const std::vector<double> harmonic = numbers_of(sines, 4);
  ASSERT_EQ(harmonic.size(), 8u);
  EXPECT_NEAR(harmonic[0], 1402.52, 1402.52 * 1e-4);
  EXPECT_NEAR(harmonic[1], 8.0, 0.008);
  EXPECT_NEAR(harmonic[5], -60.0, 0.5) << "THD";
  EXPECT_NEAR(harmonic[6], 60.0, 0.5) << "SFDR";
  EXPECT_NEAR(harmonic[4], 60.0, 0.5) << "SINAD";
  EXPECT_NEAR(harmonic[7], 9.67, 0.1) << "ENOB";

  // --rate names the scan rate: every frequency follows it.
  const Output doubled = analyze({run418().run_file, "--rate", "62500", "--channels", "4"});
  const std::vector<std::string> rows = section(doubled.out, "sine: 62500 scans a second (--rate)");
  const std::vector<double> fast = numbers_of(rows, 4);
  ASSERT_EQ(fast.size(), 8u) << doubled.out;
  EXPECT_NEAR(fast[0], 2 * 1402.52, 2 * 1402.52 * 1e-4);
}

// A dump too short for a spectrum, or a channel that holds no sine, says
// so instead of printing figures.
TEST(AnalyzeFigures, NoFiguresWhereThereAreNone) {
  Launch launch{.program = "vx428chk", .keys = "1E"};
  launch.trace = false;
  const Output vx428 = testing_support::run(launch);
  ASSERT_EQ(vx428.status, 0) << vx428.err;
  const Output short_run = analyze({"-", "--sine", "--channels", "0"}, vx428.out);
  ASSERT_EQ(short_run.status, 0) << short_run.err;
  const std::vector<std::string> rows = section(short_run.out, "sine: ");
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "    ch frequency Hz amplitude V ampl LSB   SNR dB SINAD dB   THD dB  SFDR dB   ENOB",
                      "     0 no figures: 20 scans are too few for a spectrum (at least 64)",
                  }));
  const Output flat = analyze({run418().run_file, "--sine", "--channels", "0-2"});
  const std::vector<std::string> flat_rows = section(flat.out, "sine: ");
  ASSERT_EQ(flat_rows.size(), 4u) << flat.out;
  EXPECT_EQ(flat_rows[1], "     0 no figures: every sample reads the same code");
  EXPECT_EQ(flat_rows[2].rfind("     1 no sine: the strongest tone holds ", 0), 0u) << flat_rows[2];
  // A spectrum of no sine is refused with a line.
  const std::string png = testing_support::scratch_dir() + "/none.png";
  const Output none = analyze({run418().run_file, "--channels", "0-2", "--spectrum", png});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err,
            "daq_analyze: " + png + ": no channel with a sine to draw the spectrum of (--sine takes every channel)\n");
}

bool near_colour(QRgb a, QRgb b, int tolerance = 60) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < tolerance;
}

// Per pixel column of the plot area, the topmost row of a colour (or -1).
std::vector<int> tops(const QImage& image, int left, int right, int top, int bottom, QRgb colour, int tolerance) {
  std::vector<int> out;
  for (int x = left; x < right; ++x) {
    int found = -1;
    for (int y = top; y < bottom && found < 0; ++y) {
      if (near_colour(image.pixel(x, y), colour, tolerance)) found = y;
    }
    out.push_back(found);
  }
  return out;
}

// The column of the highest point (the middle of the columns that reach
// within a pixel of it), from `from` on; -1 when there is none.
int highest(const std::vector<int>& tops, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, tops.size());
  int best = -1;
  for (size_t x = from; x < to; ++x) {
    if (tops[x] >= 0 && (best < 0 || tops[x] < best)) best = tops[x];
  }
  if (best < 0) return -1;
  size_t first = to;
  size_t last = from;
  for (size_t x = from; x < to; ++x) {
    if (tops[x] >= 0 && tops[x] <= best + 1) {
      first = std::min(first, x);
      last = x;
    }
  }
  return static_cast<int>((first + last) / 2);
}

// The plot area of a one-panel picture: 64 pixels at the left, 14 at the
// right, 34 above, and the x numbers and name below.
constexpr int kLeft = 64;
constexpr int kRightMargin = 14;
constexpr int kTop = 34;

// Channel 0's histogram holds one code, 48788, and the ideal converter's
// one, 48768: 21 codes, the measured bar the last, the ideal's the first.
// Channel 1's Gaussian noise peaks where the ideal's does.
TEST(AnalyzeFigures, HistogramPeaks) {
  const std::string dc_png = testing_support::scratch_dir() + "/hist0.png";
  const Output dc = analyze({run418().run_file, "--bench", run418().bench_file, "--channels", "0", "--histogram",
                             dc_png, "--size", "640x400"});
  ASSERT_EQ(dc.status, 0) << dc.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(dc_png), "PNG"));
  ASSERT_EQ(image.size(), QSize(640, 400));
  const int right = 640 - kRightMargin;
  const double bar = (right - kLeft) / 21.0;
  const QRgb blended =
      qRgb(0xff - (0xff - 0x1f) * 170 / 255, 0xff - (0xff - 0x77) * 170 / 255, 0xff - (0xff - 0xb4) * 170 / 255);
  const std::vector<int> bars = tops(image, kLeft + 1, right - 1, kTop + 20, 330, blended, 40);
  int first_bar = -1;
  for (size_t x = 0; x < bars.size(); ++x) {
    if (bars[x] >= 0 && first_bar < 0) first_bar = static_cast<int>(x);
  }
  ASSERT_GE(first_bar, 0);
  EXPECT_NEAR(kLeft + 1 + first_bar, kLeft + 20 * bar, 3) << "the measured code is the last of 21";
  const std::vector<int> dashes = tops(image, kLeft + 1, right - 1, kTop + 1, 330, qRgb(0, 0, 0), 120);
  const int ideal = highest(dashes);
  ASSERT_GE(ideal, 0);
  EXPECT_LT(kLeft + 1 + ideal, kLeft + bar + 2) << "the ideal code is the first";

  const std::string noise_png = testing_support::scratch_dir() + "/hist1.png";
  const Output noise = analyze({run418().run_file, "--bench", run418().bench_file, "--channels", "1", "--histogram",
                                noise_png, "--size", "640x400"});
  ASSERT_EQ(noise.status, 0) << noise.err;
  ASSERT_TRUE(image.load(QString::fromStdString(noise_png), "PNG"));
  const int measured_peak = highest(tops(image, kLeft + 1, right - 1, kTop + 20, 330, blended, 40));
  const int ideal_peak = highest(tops(image, kLeft + 1, right - 1, kTop + 1, 330, qRgb(0, 0, 0), 120));
  ASSERT_GE(measured_peak, 0);
  ASSERT_GE(ideal_peak, 0);
  EXPECT_NEAR(measured_peak, ideal_peak, 0.2 * (right - kLeft)) << "both peak at -2000 mV";
  EXPECT_NEAR(measured_peak, (right - kLeft) / 2, 0.2 * (right - kLeft)) << "in the middle of the codes seen";
}

// Both pictures of one run at once, as the docs show them.
TEST(AnalyzeFigures, HistogramAndSpectrumTogether) {
  const std::string hist = testing_support::scratch_dir() + "/hist.png";
  const std::string spectrum = testing_support::scratch_dir() + "/spectrum.png";
  const Output run =
      analyze({run418().run_file, "--bench", run418().bench_file, "--histogram", hist, "--spectrum", spectrum});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const std::string& png : {hist, spectrum}) {
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG")) << png;
    EXPECT_EQ(image.size(), QSize(1200, 700)) << png;
  }
}

// Channel 4's spectrum: the fundamental at 1402.5 Hz is the highest peak,
// the 3rd harmonic at 4207.6 Hz the highest beside it, of the band 0 to
// 15625 Hz across the plot.
TEST(AnalyzeFigures, SpectrumPeaks) {
  const std::string png = testing_support::scratch_dir() + "/spectrum.png";
  const Output run = analyze({run418().run_file, "--channels", "4", "--spectrum", png, "--size", "1000x400"});
  ASSERT_EQ(run.status, 0) << run.err;
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
  const int right = 1000 - kRightMargin;
  const double hz_per_pixel = 15625.0 / (right - kLeft);
  const std::vector<int> trace = tops(image, kLeft + 1, right - 1, kTop + 16, 340, 0x1f77b4, 90);
  const int fundamental = highest(trace);
  ASSERT_GE(fundamental, 0);
  EXPECT_NEAR((fundamental + 1) * hz_per_pixel, 1402.5, 4 * hz_per_pixel);
  const auto beside = static_cast<size_t>(fundamental + 1000 / hz_per_pixel);
  const int harmonic = highest(trace, beside);
  ASSERT_GE(harmonic, 0);
  EXPECT_NEAR((harmonic + 1) * hz_per_pixel, 4207.6, 4 * hz_per_pixel);
  EXPECT_GT(trace[static_cast<size_t>(harmonic)], trace[static_cast<size_t>(fundamental)] + 40)
      << "60 dB below the fundamental";
}

// --range with a step below the spacing of doubles at its values: the
// picture's axis ticks end, and the picture is made.
TEST(AnalyzeFigures, TinyRangeAtAHugeValueEnds) {
  const std::string png = testing_support::scratch_dir() + "/tiny.png";
  const Output run = analyze({run418().run_file, "--png", png, "--range", "1000000000:1000000000.00000024"});
  EXPECT_EQ(run.status, 0) << run.err;
  QImage image;
  EXPECT_TRUE(image.load(QString::fromStdString(png), "PNG"));
}

// Sizes are read strictly: digits, an 'x', digits, within 200x150 ... 10000
// x 10000; the smallest is drawn, and every picture at it.
TEST(AnalyzeFigures, SizesAreReadStrictly) {
  const struct {
    const char* size;
    bool taken;
  } cases[] = {
      {"200x150", true},    {"201x151", true},   {"4294967496x700", false}, {"199x150", false},  {"200x149", false},
      {"10001x700", false}, {"+200x150", false}, {"200x150x", false},       {"200x 150", false}, {"1200X700", false},
      {"x700", false},      {"1200x", false},    {"-1x-1", false},
  };
  for (const auto& c : cases) {
    const std::string png = testing_support::scratch_dir() + "/size.png";
    std::remove(png.c_str());
    const Output run = analyze({run418().run_file, "--png", png, "--size", c.size});
    if (!c.taken) {
      EXPECT_EQ(run.status, 2) << c.size;
      EXPECT_NE(run.err.find("--size takes WxH, 200x150 to 10000x10000"), std::string::npos) << c.size << run.err;
      continue;
    }
    ASSERT_EQ(run.status, 0) << c.size << run.err;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG")) << c.size;
    int w = 0, h = 0;
    std::sscanf(c.size, "%dx%d", &w, &h);
    EXPECT_EQ(image.size(), QSize(w, h)) << c.size;
  }
  for (const char* option : {"--histogram", "--spectrum"}) {
    const std::string png = testing_support::scratch_dir() + "/small.png";
    const Output run = analyze({run418().run_file, option, png, "--size", "200x150"});
    ASSERT_EQ(run.status, 0) << option << run.err;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG")) << option;
    EXPECT_EQ(image.size(), QSize(200, 150)) << option;
  }
}

// The bench's input keys refuse what they cannot mean, with the reader's
// one line.
TEST(AnalyzeFigures, BenchInputKeysRefuseWhatTheyCannotMean) {
  const struct {
    const char* key;
    const char* line;
  } cases[] = {
      {"gain_error = 60.0", "'gain_error' is out of range (-50 to 50)"},
      {"noise_rms = -1.0", "'noise_rms' is out of range (0 to 20000)"},
      {"offset = 20001.0", "'offset' is out of range (-20000 to 20000)"},
      {"sine = { amplitude = 1.0, period_ms = 1.0, harmonic = 3 }", "'harmonic' and 'harmonic_amplitude' go together"},
      {"sine = { amplitude = 1.0, period_ms = 1.0, harmonic_amplitude = 3.0 }",
       "'harmonic' and 'harmonic_amplitude' go together"},
      {"sine = { amplitude = 1.0, period_ms = 1.0, harmonic = 11, harmonic_amplitude = 1.0 }",
       "'harmonic' is out of range (2 to 10)"},
      {"offst = 1.0", "unknown key 'offst' (did you mean 'offset'?)"},
  };
  for (const auto& c : cases) {
    Launch launch{.program = "vx418chk"};
    launch.bench = std::string("[[board]]\nslot = 0\nmodel = \"VX-418\"\n[[board.input]]\nch = 0\n") + c.key + "\n";
    launch.trace = false;
    const Output run = testing_support::run(launch);
    EXPECT_NE(run.status, 0) << c.key;
    EXPECT_NE(run.err.find(std::string(".toml:6: ") + c.line + "\n"), std::string::npos) << c.key << "\n"
                                                                                         << run.out << run.err;
  }
}

}  // namespace
