// daq_analyze: a saved run of a sampling check as numbers and a picture.
//
//   daq_analyze [OPTIONS] FILE      FILE "-" is standard input
//
// Prints, per channel of the sample dump and of every adjustment display,
// samples, minimum, maximum, mean, standard deviation and peak-to-peak in
// codes and in volts, and the noise in LSB with the resolution it leaves;
// the figures of every channel that holds a sine; on a counting board, every
// lost or repeated sample. Exit status: 0; 1 when the counting check found a
// fault; 2 when the file could not be read, holds no dump, or an output could
// not be written.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "bench.h"
#include "config_file.h"
#include "figures.h"
#include "plot.h"
#include "samples.h"

namespace {

constexpr const char* kName = "daq_analyze";

constexpr const char* kUsage =
    "usage: daq_analyze [OPTIONS] FILE\n"
    "  FILE               the saved output of a sampling check (./daq run vx424chk > run.txt); - reads stdin\n"
    "  --csv OUT          the dump's samples: one row per scan, one column per channel\n"
    "  --png OUT          the dump as a picture: one trace per channel against the scan\n"
    "  --channels LIST    channels of the picture, e.g. 0-7,16 (default: all, at most 32)\n"
    "  --size WxH         size of the pictures in pixels, 200x150 to 10000x10000 (default 1200x700)\n"
    "  --histogram OUT    the codes of each channel counted, as a picture\n"
    "  --bench FILE       the bench file of the run: the histogram shows the ideal converter's counts beside\n"
    "  --slot N           the board of that bench file (default: the first with inputs)\n"
    "  --sine             the figures of a sine on every channel (default: on the channels that hold one)\n"
    "  --spectrum OUT     the spectrum of each channel with a sine, as a picture\n"
    "  --rate HZ          scans a second (default: the pacer of the model the title names)\n"
    "  --range V|LO:HI    volts of the codes: -V to +V, or LO to HI (default 10.24)\n"
    "  --code offset|twos code format (default offset binary)\n"
    "  --counting         check the counting pattern even when the dump does not look like one\n";

// Filled once by parse_options and read-only afterwards; an empty path string means the matching
// output was not asked for.
struct Options {
  std::string input;
  std::string csv;
  std::string png;
  std::string histogram;
  std::string spectrum;
  std::string bench;
  // -1 means no --slot was given, so bench_inputs takes the first slot with a board that has
  // inputs.
  int slot = -1;
  std::string channels;
  int width = 1200;
  int height = 700;
  samples::Scale scale;
  bool counting = false;
  bool sine = false;
  // 0 means no --rate was given; main then looks the rate up from the title, and it can stay 0.
  double rate_hz = 0;
};

// Exit status 2 is the same one main uses for an unreadable file, so a bad command line and a bad
// input look alike to a calling script.
[[noreturn]] void usage_error(const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n%s", kName, problem.c_str(), kUsage);
  std::exit(2);
}

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The lambda advances the caller's index, so the option's value is consumed and skipped by the
    // loop. The next argument is taken as the value whatever it looks like, so "--csv --png" makes
    // "--png" the CSV path.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage_error(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--csv") {
      o.csv = value();
    } else if (arg == "--png") {
      o.png = value();
    } else if (arg == "--channels") {
      o.channels = value();
    } else if (arg == "--size") {
      if (!plot::parse_size(value(), o.width, o.height)) usage_error("--size takes WxH, 200x150 to 10000x10000");
    } else if (arg == "--histogram") {
      o.histogram = value();
    } else if (arg == "--spectrum") {
      o.spectrum = value();
    } else if (arg == "--bench") {
      o.bench = value();
    } else if (arg == "--slot") {
      const std::string v = value();
      // Only a single character is accepted, so "10" or " 3" is rejected before the digit is
      // turned into a slot number.
      if (v.size() != 1 || v[0] < '0' || v[0] >= '0' + regio::kSlots) usage_error("--slot takes 0 to 7");
      o.slot = v[0] - '0';
    } else if (arg == "--sine") {
      o.sine = true;
    } else if (arg == "--rate") {
      const std::string v = value();
      char* end = nullptr;
      o.rate_hz = std::strtod(v.c_str(), &end);
      // The empty check is needed because strtod on "" leaves end at the terminator. The negated
      // range test also rejects NaN, since every comparison with NaN is false, and it rejects 0,
      // negatives, "inf" and values above 1e9.
      if (v.empty() || *end != '\0' || !(o.rate_hz > 0 && o.rate_hz <= 1e9))
        usage_error("--rate takes 0 to 1e9 scans a second");
    } else if (arg == "--range") {
      if (!samples::parse_range(value(), o.scale)) usage_error("--range takes V (> 0) or LO:HI in volts");
    } else if (arg == "--code") {
      if (!samples::parse_code_format(value(), o.scale)) usage_error("--code takes offset or twos");
    } else if (arg == "--counting") {
      o.counting = true;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg.size() > 1 && arg[0] == '-') {
      usage_error("unknown option " + arg);
    } else if (!o.input.empty()) {
      usage_error("one FILE only");
    } else {
      o.input = arg;
    }
  }
  if (o.input.empty()) usage_error("no FILE");
  return o;
}

// "0-7,16" as channel numbers below `channels`; false when it is no such list.
bool parse_channel_list(const std::string& text, size_t channels, std::vector<size_t>& out) {
  // Each comma-separated part is parsed on its own. For "0-7,16", "0-7" pushes 0 to 7; then pos
  // moves past the comma and "16" pushes 16. Duplicates such as "3,3" are kept as given.
  size_t pos = 0;
  while (pos < text.size()) {
    // find returns npos when no comma is left; min clamps it to the end so the last part is the
    // rest of the text.
    const size_t comma = std::min(text.find(',', pos), text.size());
    const std::string part = text.substr(pos, comma - pos);
    unsigned first = 0;
    unsigned last = 0;
    char tail = 0;
    // The %c catches trailing text: "2-5x" gives 3 conversions, not 2, and fails. A plain "16"
    // gives 1 here, because the '-' does not match, so it goes to the single-number form. An empty
    // part from ",," gives EOF and is rejected.
    if (std::sscanf(part.c_str(), "%u-%u%c", &first, &last, &tail) == 2) {
    } else if (std::sscanf(part.c_str(), "%u%c", &first, &tail) == 1) {
      last = first;
    } else {
      return false;
    }
    // Channels are bounded by the dump's count. With 16 channels, "8-16" fails and "8-15" passes;
    // a reversed range such as "7-0" fails.
    if (first > last || last >= channels) return false;
    for (unsigned ch = first; ch <= last; ++ch) out.push_back(ch);
    // After the last part, pos lands one past the end and the loop stops. A trailing comma
    // therefore adds nothing and is accepted.
    pos = comma + 1;
  }
  return !out.empty();
}

// Written whole or not at all: the data reach the file only when flush and
// close succeed (a full disk is an error).
bool write_file(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "%s: %s: cannot write (%s)\n", kName, path.c_str(), std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
  // errno is saved before fclose, which may overwrite it. The reported reason is then the write's
  // or flush's own error.
  const int error = written ? 0 : errno;
  // fclose runs even after a failed write, so the handle is always released before returning
  // false.
  if (std::fclose(f) != 0 || !written) {
    std::fprintf(stderr, "%s: %s: cannot write (%s)\n", kName, path.c_str(), std::strerror(error ? error : errno));
    return false;
  }
  return true;
}

void print_table_head() {
  std::printf("  %4s %7s %6s %6s %10s %8s %6s %11s %11s %11s %10s %10s\n", "ch", "samples", "min", "max", "mean",
              "std dev", "p-p", "min V", "max V", "mean V", "std dev V", "p-p V");
}

void print_row(int channel, const samples::Stats& s, const samples::Scale& scale) {
  // The mean and the levels go through volts, while the standard deviation and peak-to-peak go
  // through spread_volts, because those two are differences of codes rather than codes.
  std::printf("  %4d %7zu %6d %6d %10.2f %8.2f %6d %+11.7f %+11.7f %+11.7f %10.7f %10.7f\n", channel, s.count, s.min,
              s.max, s.mean, s.sd, s.peak_to_peak(), scale.volts(s.min), scale.volts(s.max), scale.volts(s.mean),
              scale.spread_volts(s.sd), scale.spread_volts(s.peak_to_peak()));
}

// The values of one column of samples laid out row by row.
std::vector<int32_t> column(const std::vector<uint16_t>& codes, size_t columns, size_t c, const samples::Scale& scale) {
  std::vector<int32_t> values;
  // Samples are stored scan by scan. With 3 channels, codes [a0,b0,c0,a1,b1,c1] and c = 1, the
  // loop takes indices 1 and 4, giving b0 and b1.
  values.reserve(codes.size() / columns);
  for (size_t i = c; i < codes.size(); i += columns) values.push_back(scale.value(codes[i]));
  return values;
}

// The noise of each channel, in LSB rms, and the resolution it leaves.
// A channel that holds a sine has a signal, not noise: its figures are the
// sine's.
void print_noise(const std::vector<int>& channels, const std::vector<samples::Stats>& stats,
                 const std::vector<bool>& sines) {
  std::printf("noise: LSB rms; bits of %d left above it, effective and noise-free\n", figures::kBits);
  std::printf("  %4s %8s %9s %10s\n", "ch", "rms LSB", "eff bits", "noise-free");
  for (size_t i = 0; i < channels.size(); ++i) {
    // sines may be shorter than channels: adjustment phases pass the empty default, so every one
    // of their channels gets a noise row.
    if (i < sines.size() && sines[i]) {
      std::printf("  %4d   (a sine: its figures below)\n", channels[i]);
      continue;
    }
    // A standard deviation needs at least two samples, so a single-sample channel gets a note
    // instead of figures.
    if (stats[i].count < 2) {
      std::printf("  %4d   (%zu sample: too few for a noise)\n", channels[i], stats[i].count);
      continue;
    }
    const samples::Resolution bits = samples::resolution_of(stats[i].sd);
    std::printf("  %4d %8.2f %9.2f %10.2f\n", channels[i], stats[i].sd, bits.effective, bits.noise_free);
  }
}

// The statistics table of samples laid out row by row, one column a
// channel, and the noise table below it.
void print_tables(const std::vector<int>& channels, const std::vector<uint16_t>& codes, const samples::Scale& scale,
                  const std::vector<bool>& sines = {}) {
  print_table_head();
  // The stats are kept in channel order so that print_noise can pair each one with channels[i] and
  // sines[i].
  std::vector<samples::Stats> stats;
  for (size_t i = 0; i < channels.size(); ++i) {
    const std::vector<int32_t> values = column(codes, channels.size(), i, scale);
    stats.push_back(samples::stats_of(values));
    print_row(channels[i], stats.back(), scale);
  }
  print_noise(channels, stats, sines);
}

std::vector<int> numbers(size_t count) {
  std::vector<int> channels(count);
  for (size_t ch = 0; ch < count; ++ch) channels[ch] = static_cast<int>(ch);
  return channels;
}

void print_dump(const samples::Dump& dump, const samples::Scale& scale, const std::vector<bool>& sines) {
  std::printf("dump: %zu scans of %zu channels (lines %u to %u)\n", dump.scans(), dump.channels, dump.first_line,
              dump.last_line);
  for (const std::string& note : dump.notes) std::printf("  note: %s\n", note.c_str());
  // Dump channels are numbered 0 to count-1, so numbers builds that list for print_tables.
  // Adjustment phases pass their own channel numbers instead.
  print_tables(numbers(dump.channels), dump.codes, scale, sines);
}

void print_phase(size_t n, const samples::AdjustPhase& phase, int repeat, const samples::Scale& scale) {
  std::printf("\nadjustment %zu: channels %d to %d, %zu line%s", n, phase.channels.front(), phase.channels.back(),
              phase.lines(), phase.lines() == 1 ? "" : "s");
  // The displayed lines repeat each pass. For example, 12 lines shown 3 times each are reported as
  // 4 passes.
  if (repeat > 1)
    std::printf(" (%zu passes, each shown %d times)", phase.lines() / static_cast<size_t>(repeat), repeat);
  std::printf(" (lines %u to %u)\n", phase.first_line, phase.last_line);
  print_tables(phase.channels, phase.codes, scale);
}

// The sine figures of the dump's channels: every channel of `chosen` with
// --sine, otherwise those that hold a sine.
using Sines = std::vector<std::pair<size_t, figures::Sine>>;
Sines find_sines(const samples::Dump& dump, const samples::Scale& scale, const std::vector<size_t>& chosen, bool asked,
                 double rate_hz) {
  Sines found;
  for (const size_t ch : chosen) {
    // Without a known rate, 1 is passed, so the frequencies come out in cycles per scan;
    // print_sines labels its column to match.
    figures::Sine sine = figures::sine_of(column(dump.codes, dump.channels, ch, scale), rate_hz > 0 ? rate_hz : 1);
    // With --sine (asked), every chosen channel is kept, even when holds_sine rejects it, so its
    // spectrum can still be drawn.
    if (asked || figures::holds_sine(sine)) found.emplace_back(ch, std::move(sine));
  }
  return found;
}

// Returns the spectra to draw.
std::vector<plot::Spectrum> print_sines(const Sines& shown, const samples::Scale& scale, double rate_hz,
                                        const std::string& rate_source) {
  std::vector<plot::Spectrum> spectra;
  // Nothing at all is printed when no channel was kept, so the report has no empty sine section.
  if (shown.empty()) return spectra;
  if (rate_hz > 0) {
    std::printf("\nsine: %g scans a second (%s); Blackman-Harris window, harmonics 2 to 6\n", rate_hz,
                rate_source.c_str());
  } else {
    std::printf(
        "\nsine: frequencies in cycles a scan (no scan rate known: --rate gives one); "
        "Blackman-Harris window, harmonics 2 to 6\n");
  }
  std::printf("  %4s %12s %11s %8s %8s %8s %8s %8s %6s\n", "ch", rate_hz > 0 ? "frequency Hz" : "cycles/scan",
              "amplitude V", "ampl LSB", "SNR dB", "SINAD dB", "THD dB", "SFDR dB", "ENOB");
  for (const auto& [ch, sine] : shown) {
    // A channel with a problem has no spectrum, so it is also left out of the returned list. If
    // every channel fails this way, --spectrum later stops with status 2.
    if (!sine.problem.empty()) {
      std::printf("  %4zu no figures: %s\n", ch, sine.problem.c_str());
      continue;
    }
    if (figures::holds_sine(sine)) {
      // Frequencies in cycles per scan lie below 0.5, so they get 6 decimals; frequencies in hertz
      // get 3.
      std::printf("  %4zu %12.*f %11.7f %8.1f %8.2f %8.2f %8.2f %8.2f %6.2f\n", ch, rate_hz > 0 ? 3 : 6,
                  sine.frequency_hz, scale.spread_volts(sine.amplitude_lsb), sine.amplitude_lsb, sine.snr_db,
                  sine.sinad_db, sine.thd_db, sine.sfdr_db, sine.enob);
    } else {
      std::printf("  %4zu no sine: the strongest tone holds %.0f %% of the power beside DC\n", ch,
                  sine.signal_share * 100);
    }
    // Channels kept only by --sine reach this point too, so their spectra are drawn even though no
    // sine figures were printed for them.
    spectra.push_back(plot::Spectrum{
        .channel = ch, .rate_hz = rate_hz > 0 ? rate_hz : 1, .dbfs = sine.dbfs, .marks_hz = sine.marks_hz});
  }
  return spectra;
}

// Every break of the sequence, at its scan and channel. Status 1 when any.
int print_counting(const samples::Dump& dump) {
  // The codes are checked as one sequence across channels and scans, in the order they were
  // stored.
  const std::vector<samples::SequenceFault> faults = samples::check_sequence(dump.codes);
  std::printf("\ncounting: %zu samples, 0x%04x to 0x%04x: ", dump.codes.size(), dump.codes.front(), dump.codes.back());
  if (faults.empty()) {
    std::printf("in sequence, none lost or repeated\n");
    return 0;
  }
  size_t lost = 0;
  size_t repeated = 0;
  size_t back = 0;
  for (const samples::SequenceFault& f : faults) {
    // Lost samples are summed by their count, while repeated and out-of-order samples are counted
    // once per fault.
    lost += f.kind == samples::SequenceFault::Kind::Lost ? f.count : 0;
    repeated += f.kind == samples::SequenceFault::Kind::Repeated ? 1 : 0;
    back += f.kind == samples::SequenceFault::Kind::Back ? 1 : 0;
  }
  std::printf("%zu lost, %zu repeated, %zu out of order\n", lost, repeated, back);
  for (const samples::SequenceFault& f : faults) {
    // The flat index splits into scan and channel. With 4 channels, index 10 is scan 2, channel 2,
    // and its line is first_line + 2, since each scan is one line of the dump.
    std::printf("  scan %zu, channel %zu (sample %zu, line %zu): ", f.index / dump.channels, f.index % dump.channels,
                f.index, dump.first_line + f.index / dump.channels);
    switch (f.kind) {
      case samples::SequenceFault::Kind::Lost:
        std::printf("%u sample%s lost (0x%04x follows 0x%04x)\n", f.count, f.count == 1 ? "" : "s", f.code, f.previous);
        break;
      case samples::SequenceFault::Kind::Repeated: std::printf("sample repeated (0x%04x again)\n", f.code); break;
      case samples::SequenceFault::Kind::Back:
        std::printf("out of order, %u back (0x%04x follows 0x%04x)\n", f.count, f.code, f.previous);
        break;
    }
  }
  return 1;
}

std::string csv_text(const samples::Dump& dump, const samples::Scale& scale) {
  std::string text;
  // The header is "ch0,ch1,…": one name per column, with no leading comma.
  for (size_t ch = 0; ch < dump.channels; ++ch) text += (ch == 0 ? "ch" : ",ch") + std::to_string(ch);
  text += '\n';
  for (size_t s = 0; s < dump.scans(); ++s) {
    for (size_t ch = 0; ch < dump.channels; ++ch) {
      if (ch > 0) text += ',';
      // Each value goes through scale.value, the same conversion that column applies, so the CSV
      // matches the statistics table.
      text += std::to_string(scale.value(dump.codes[s * dump.channels + ch]));
    }
    text += '\n';
  }
  return text;
}

// The bench file's input of each channel of the board that made the run;
// an empty list when no bench file is named.
std::vector<analog::Input> bench_inputs(const Options& o) {
  if (o.bench.empty()) return {};
  regio::BenchSetup bench;
  try {
    bench = regio::read_bench_file(o.bench);
  } catch (const config::Error& e) {
    std::fprintf(stderr, "%s: %s\n", kName, e.what());
    std::exit(2);
  }
  for (int slot = 0; slot < regio::kSlots; ++slot) {
    const regio::BoardSetup& board = bench.slots[static_cast<size_t>(slot)];
    // With --slot, exactly that slot is taken, and the next test rejects it if it has no board
    // with inputs. Without --slot, the first slot with a model and Data::Inputs is taken, so that
    // test never fires.
    if (o.slot >= 0 ? slot == o.slot : board.model != nullptr && board.data == regio::Data::Inputs) {
      if (board.model == nullptr || board.data != regio::Data::Inputs) {
        std::fprintf(stderr, "%s: %s: slot %d holds no board with inputs\n", kName, o.bench.c_str(), slot);
        std::exit(2);
      }
      return board.inputs;
    }
  }
  // This point is reached only without --slot, because a chosen slot either returns or exits
  // inside the loop.
  std::fprintf(stderr, "%s: %s: no board with [[board.input]] in it\n", kName, o.bench.c_str());
  std::exit(2);
}

// The empty string result lets callers write "return draw_failed(...), 2": the comma operator
// discards it and main returns 2.
std::string draw_failed(const std::string& path, const Options& o) {
  std::fprintf(stderr, "%s: %s: the picture could not be drawn at %dx%d\n", kName, path.c_str(), o.width, o.height);
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse_options(argc, argv);
  const std::string name = o.input == "-" ? "standard input" : o.input;
  // The bench file is read before the input, so a bad bench file ends the program with status 2
  // before any report is printed.
  const std::vector<analog::Input> inputs = bench_inputs(o);
  samples::Transcript t;
  if (o.input == "-") {
    t = samples::read_transcript(std::cin);
  } else {
    std::ifstream in(o.input, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: %s: cannot read (%s)\n", kName, name.c_str(), std::strerror(errno));
      return 2;
    }
    t = samples::read_transcript(in);
    // Only bad() counts as a read error, because reading to the end normally sets eofbit and
    // failbit.
    if (in.bad()) {
      std::fprintf(stderr, "%s: %s: cannot read (%s)\n", kName, name.c_str(), std::strerror(errno));
      return 2;
    }
  }
  if (!t.dump) {
    std::fprintf(stderr, "%s: %s: no sample dump in it (lines of four-digit codes, one per scan)\n", kName,
                 name.c_str());
    return 2;
  }
  const samples::Dump& dump = *t.dump;
  std::vector<size_t> chosen;
  if (!o.channels.empty() && !parse_channel_list(o.channels, dump.channels, chosen)) {
    usage_error("--channels takes channels of the dump, 0 to " + std::to_string(dump.channels - 1) + ", as 0-7,16");
  }
  // all_chosen records whether --channels was left out; it later decides whether the picture is
  // capped at 32 channels.
  const bool all_chosen = chosen.empty();
  if (all_chosen) {
    for (size_t ch = 0; ch < dump.channels; ++ch) chosen.push_back(ch);
  }
  double rate_hz = o.rate_hz;
  std::string rate_source = "--rate";
  // This uses the model named in the title; the lookup returns 0 when no model matches, and
  // frequencies are then shown per scan.
  if (rate_hz == 0) {
    rate_hz = figures::scan_rate_hz(t.title);
    rate_source = "the pacer of the model in the title";
  }

  if (!t.title.empty()) std::printf("%s: %s\n", name.c_str(), t.title.c_str());
  std::printf("codes: %s\n\n", samples::describe(o.scale).c_str());
  const Sines sines = find_sines(dump, o.scale, chosen, o.sine, rate_hz);
  std::vector<bool> sine_channels(dump.channels, false);
  // Each flag is set from holds_sine rather than from membership, so a channel kept only by --sine
  // still gets its noise row.
  for (const auto& [ch, sine] : sines) sine_channels[ch] = figures::holds_sine(sine);
  print_dump(dump, o.scale, sine_channels);
  // The repeat count is found from the title and only affects the pass count printed per
  // adjustment phase.
  const int repeat = samples::display_repeat(t.title);
  for (size_t i = 0; i < t.phases.size(); ++i) print_phase(i + 1, t.phases[i], repeat, o.scale);
  const std::vector<plot::Spectrum> spectra = print_sines(sines, o.scale, rate_hz, rate_source);
  int status = 0;
  // status stays 0 unless the counting check runs and finds a fault, in which case it becomes 1.
  if (o.counting || samples::looks_like_counting(dump)) status = print_counting(dump);
  // The report's stdout is checked before any file is written, so an output error is reported as
  // status 2 even when the counting check would have given 1.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: cannot write the report (%s)\n", kName, std::strerror(errno));
    return 2;
  }

  if (!o.csv.empty() && !write_file(o.csv, csv_text(dump, o.scale))) return 2;
  const std::string title = t.title.empty() ? name : t.title;
  std::optional<plot::Session> session;
  // A plot::Session is created only when some picture is asked for; the optional keeps it alive
  // across all three pictures until main returns.
  if (!o.png.empty() || !o.histogram.empty() || !o.spectrum.empty()) session.emplace();
  if (!o.png.empty()) {
    plot::Picture picture{.width = o.width,
                          .height = o.height,
                          .title = title + ": " + std::to_string(dump.scans()) + " scans",
                          .channels = chosen};
    // The cap applies only to the default list. An explicit --channels list of more than 32
    // channels is drawn in full.
    if (all_chosen && picture.channels.size() > 32) picture.channels.resize(32);
    const std::string png = plot::dump_png(dump, o.scale, picture);
    if (png.empty()) return draw_failed(o.png, o), 2;
    if (!write_file(o.png, png)) return 2;
  }
  if (!o.histogram.empty()) {
    std::vector<plot::Histogram> histograms;
    for (const size_t ch : chosen) {
      histograms.push_back(figures::histogram_of(column(dump.codes, dump.channels, ch, o.scale), ch));
      // The ideal counts are added only for channels that the bench file's board lists; with no
      // bench file, inputs is empty and none are added.
      if (ch < inputs.size()) figures::add_ideal(histograms.back(), inputs[ch], o.scale);
    }
    const plot::Picture picture{
        .width = o.width, .height = o.height, .title = title + ": histogram of codes", .channels = chosen};
    const std::string png = plot::histogram_png(histograms, o.scale, picture);
    if (png.empty()) return draw_failed(o.histogram, o), 2;
    if (!write_file(o.histogram, png)) return 2;
  }
  if (!o.spectrum.empty()) {
    // This runs after the report and any CSV or picture were already written, so those outputs
    // stay even though the status is 2.
    if (spectra.empty()) {
      std::fprintf(stderr, "%s: %s: no channel with a sine to draw the spectrum of (--sine takes every channel)\n",
                   kName, o.spectrum.c_str());
      return 2;
    }
    // No channel list is needed because each spectrum carries its own channel.
    const plot::Picture picture{.width = o.width, .height = o.height, .title = title + ": spectrum", .channels = {}};
    const std::string png = plot::spectrum_png(spectra, picture);
    if (png.empty()) return draw_failed(o.spectrum, o), 2;
    if (!write_file(o.spectrum, png)) return 2;
  }
  // status is 0, or 1 from the counting check; every error above has already returned 2.
  return status;
}
