// The sampling checks' output read back as numbers: the sample dump (one line
// of "%04x " codes per scan), the adjustment lines ("%02d-%04x " per
// channel), codes as volts, and the statistics an engineer reads while
// adjusting a board. Shared by daq_analyze (a saved run) and daq_view (a
// live one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace samples {

// ---- codes and volts --------------------------------------------------------

enum class CodeFormat { OffsetBinary, TwosComplement };

// A 16-bit code's voltage: the codes span lo_v (the lowest) to hi_v (one step
// above the highest) in 65536 steps. The bench's rule: offset binary from
// -10.24 V to +10.24 V, 312.5 uV a step (0x8000 is 0 V, 0x8C80 is 1 V).
struct Scale {
  double lo_v = -10.24;
  double hi_v = 10.24;
  CodeFormat format = CodeFormat::OffsetBinary;

  double step_v() const { return (hi_v - lo_v) / 65536.0; }
  // The code as a number that grows with the voltage: 0 ... 65535 in offset
  // binary, -32768 ... 32767 in two's complement.
  int32_t value(uint16_t code) const {
    return format == CodeFormat::OffsetBinary ? int32_t{code} : int32_t{static_cast<int16_t>(code)};
  }
  // The voltage of a value (or of a mean of values).
  double volts(double value) const {
    const double lowest = format == CodeFormat::OffsetBinary ? 0.0 : -32768.0;
    return lo_v + (value - lowest) * step_v();
  }
  // A spread of values (peak-to-peak, standard deviation) in volts.
  double spread_volts(double codes) const { return codes * step_v(); }
};

// "--range" and "--code" as the tools take them: "10.24" (-10.24 to +10.24 V)
// or "LO:HI" in volts; "offset" or "twos". False when the text is no such value.
bool parse_range(std::string_view text, Scale& scale);
bool parse_code_format(std::string_view text, Scale& scale);
// One line that says what the scale is, e.g. "offset binary, -10.24 V to +10.24 V, 312.5 uV a step".
std::string describe(const Scale& scale);

// ---- statistics ---------------------------------------------------------------

// Over the values (Scale::value) of some samples. The standard deviation is
// the population's (divided by the count): the RMS noise around the mean.
struct Stats {
  size_t count = 0;
  int32_t min = 0;
  int32_t max = 0;
  double mean = 0;
  double sd = 0;
  int32_t peak_to_peak() const { return max - min; }
};
Stats stats_of(std::span<const int32_t> values);

// The bits of a 16-bit converter's range left above its noise (rms noise in
// LSB, the population standard deviation of the codes):
// - effective resolution: log2(65536 / rms noise);
// - noise-free resolution: log2(65536 / (6.6 x rms noise)), 6.6 x rms being
//   the peak-to-peak span that holds 99.9 % of Gaussian noise.
// Both are capped at 16 bits (no noise seen, or less than an LSB).
inline constexpr int kBits = 16;
inline constexpr double kPeakToPeakPerRms = 6.6;
struct Resolution {
  double effective = kBits;
  double noise_free = kBits;
};
Resolution resolution_of(double rms_lsb);

// ---- lines of a sampling check's output ---------------------------------------

// One line of the sample dump: its codes are appended to `codes`. vx428chk
// puts a board header ("2枚目のデータです。") behind the last code of the
// previous board, and its line end belongs to the header: then `ends_scan`
// is false (the scan goes on on the next line). False when the line is no
// dump line (an empty line is none). A '\r' before the end is ignored.
bool parse_dump_line(std::string_view line, std::vector<uint16_t>& codes, bool& ends_scan);

// One line of adjustment mode: "05-07ff 06-0800 ..." gives (5, 0x07FF), (6,
// 0x0800), ... in `entries` (cleared first; no allocation once it has room).
struct Entry {
  int channel;
  uint16_t code;
};
bool parse_adjust_line(std::string_view line, std::vector<Entry>& entries);

// How many times a program prints the line of one adjust pass: 16 for
// vx414chk (named by its program name or by the model in its title), 1 for
// the others.
int display_repeat(std::string_view program_or_title);

// ---- a saved run --------------------------------------------------------------

struct Dump {
  size_t channels = 0;
  std::vector<uint16_t> codes;  // scan by scan, channel by channel: element scan * channels + channel
  uint32_t first_line = 0;
  uint32_t last_line = 0;
  std::vector<std::string> notes;  // scans left out, and why
  size_t scans() const { return channels == 0 ? 0 : codes.size() / channels; }
};

// Adjustment lines in a row that show the same channels: one display.
struct AdjustPhase {
  std::vector<int> channels;
  std::vector<uint16_t> codes;  // line by line, in the order of `channels`
  uint32_t first_line = 0;
  uint32_t last_line = 0;
  size_t lines() const { return channels.empty() ? 0 : codes.size() / channels.size(); }
};

struct Transcript {
  std::string title;  // the first line that is text
  std::optional<Dump> dump;
  std::vector<AdjustPhase> phases;
};

Transcript read_transcript(std::istream& in);

// ---- the counting pattern -----------------------------------------------------

// Where a sequence of 16-bit numbers that should go up by one (mod 65536)
// does not: samples lost (a jump forward), a sample repeated (the same number
// again) or the count going back.
struct SequenceFault {
  enum class Kind { Lost, Repeated, Back };
  Kind kind;
  size_t index;       // of the sample that breaks the sequence
  uint16_t previous;  // the sample before it
  uint16_t code;      // the sample itself
  uint32_t count;     // samples lost, or how far it went back
};
std::vector<SequenceFault> check_sequence(std::span<const uint16_t> codes);

// True when the dump looks like a counting board's: nearly every sample is
// one above the sample before it, from one scan to the next too (the bench's
// default pattern counts only within a scan).
bool looks_like_counting(const Dump& dump);

}  // namespace samples
