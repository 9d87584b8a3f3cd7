// daq_analyze: a saved run of a sampling check as numbers and a picture.
//
//   daq_analyze [OPTIONS] FILE      FILE "-" is standard input
//
// Prints, per channel of the sample dump and of every adjustment display,
// samples, minimum, maximum, mean, standard deviation and peak-to-peak in
// codes and in volts; on a counting board, every lost or repeated sample.
// Exit status: 0; 1 when the counting check found a fault; 2 when the file
// could not be read, holds no dump, or an output could not be written.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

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
    "  --size WxH         size of the picture in pixels (default 1200x700)\n"
    "  --range V|LO:HI    volts of the codes: -V to +V, or LO to HI (default 10.24)\n"
    "  --code offset|twos code format (default offset binary)\n"
    "  --counting         check the counting pattern even when the dump does not look like one\n";

struct Options {
  std::string input;
  std::string csv;
  std::string png;
  std::string channels;
  int width = 1200;
  int height = 700;
  samples::Scale scale;
  bool counting = false;
};

[[noreturn]] void usage_error(const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n%s", kName, problem.c_str(), kUsage);
  std::exit(2);
}

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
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
      const std::string size = value();
      if (std::sscanf(size.c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width < 200 || o.height < 150 ||
          o.width > 10000 || o.height > 10000) {
        usage_error("--size takes WxH, 200x150 to 10000x10000");
      }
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
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t comma = std::min(text.find(',', pos), text.size());
    const std::string part = text.substr(pos, comma - pos);
    unsigned first = 0;
    unsigned last = 0;
    char tail = 0;
    if (std::sscanf(part.c_str(), "%u-%u%c", &first, &last, &tail) == 2) {
    } else if (std::sscanf(part.c_str(), "%u%c", &first, &tail) == 1) {
      last = first;
    } else {
      return false;
    }
    if (first > last || last >= channels) return false;
    for (unsigned ch = first; ch <= last; ++ch) out.push_back(ch);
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
  const int error = written ? 0 : errno;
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

void print_row(int channel, std::span<const int32_t> values, const samples::Scale& scale) {
  const samples::Stats s = samples::stats_of(values);
  std::printf("  %4d %7zu %6d %6d %10.2f %8.2f %6d %+11.7f %+11.7f %+11.7f %10.7f %10.7f\n", channel, s.count, s.min,
              s.max, s.mean, s.sd, s.peak_to_peak(), scale.volts(s.min), scale.volts(s.max), scale.volts(s.mean),
              scale.spread_volts(s.sd), scale.spread_volts(s.peak_to_peak()));
}

// The values of one column of samples laid out row by row.
std::vector<int32_t> column(const std::vector<uint16_t>& codes, size_t columns, size_t c, const samples::Scale& scale) {
  std::vector<int32_t> values;
  values.reserve(codes.size() / columns);
  for (size_t i = c; i < codes.size(); i += columns) values.push_back(scale.value(codes[i]));
  return values;
}

void print_dump(const samples::Dump& dump, const samples::Scale& scale) {
  std::printf("dump: %zu scans of %zu channels (lines %u to %u)\n", dump.scans(), dump.channels, dump.first_line,
              dump.last_line);
  for (const std::string& note : dump.notes) std::printf("  note: %s\n", note.c_str());
  print_table_head();
  for (size_t ch = 0; ch < dump.channels; ++ch) {
    print_row(static_cast<int>(ch), column(dump.codes, dump.channels, ch, scale), scale);
  }
}

void print_phase(size_t n, const samples::AdjustPhase& phase, int repeat, const samples::Scale& scale) {
  std::printf("\nadjustment %zu: channels %d to %d, %zu line%s", n, phase.channels.front(), phase.channels.back(),
              phase.lines(), phase.lines() == 1 ? "" : "s");
  if (repeat > 1)
    std::printf(" (%zu passes, each shown %d times)", phase.lines() / static_cast<size_t>(repeat), repeat);
  std::printf(" (lines %u to %u)\n", phase.first_line, phase.last_line);
  print_table_head();
  for (size_t i = 0; i < phase.channels.size(); ++i) {
    print_row(phase.channels[i], column(phase.codes, phase.channels.size(), i, scale), scale);
  }
}

// Every break of the sequence, at its scan and channel. Status 1 when any.
int print_counting(const samples::Dump& dump) {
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
    lost += f.kind == samples::SequenceFault::Kind::Lost ? f.count : 0;
    repeated += f.kind == samples::SequenceFault::Kind::Repeated ? 1 : 0;
    back += f.kind == samples::SequenceFault::Kind::Back ? 1 : 0;
  }
  std::printf("%zu lost, %zu repeated, %zu out of order\n", lost, repeated, back);
  for (const samples::SequenceFault& f : faults) {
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
  for (size_t ch = 0; ch < dump.channels; ++ch) text += (ch == 0 ? "ch" : ",ch") + std::to_string(ch);
  text += '\n';
  for (size_t s = 0; s < dump.scans(); ++s) {
    for (size_t ch = 0; ch < dump.channels; ++ch) {
      if (ch > 0) text += ',';
      text += std::to_string(scale.value(dump.codes[s * dump.channels + ch]));
    }
    text += '\n';
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse_options(argc, argv);
  const std::string name = o.input == "-" ? "standard input" : o.input;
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
  std::vector<size_t> picture_channels;
  if (!o.channels.empty() && !parse_channel_list(o.channels, dump.channels, picture_channels)) {
    usage_error("--channels takes channels of the dump, 0 to " + std::to_string(dump.channels - 1) + ", as 0-7,16");
  }

  if (!t.title.empty()) std::printf("%s: %s\n", name.c_str(), t.title.c_str());
  std::printf("codes: %s\n\n", samples::describe(o.scale).c_str());
  print_dump(dump, o.scale);
  const int repeat = samples::display_repeat(t.title);
  for (size_t i = 0; i < t.phases.size(); ++i) print_phase(i + 1, t.phases[i], repeat, o.scale);
  int status = 0;
  if (o.counting || samples::looks_like_counting(dump)) status = print_counting(dump);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: cannot write the report (%s)\n", kName, std::strerror(errno));
    return 2;
  }

  if (!o.csv.empty() && !write_file(o.csv, csv_text(dump, o.scale))) return 2;
  if (!o.png.empty()) {
    plot::Picture picture;
    picture.width = o.width;
    picture.height = o.height;
    picture.title = (t.title.empty() ? name : t.title) + ": " + std::to_string(dump.scans()) + " scans";
    picture.channels = picture_channels;
    if (picture.channels.empty()) {
      for (size_t ch = 0; ch < dump.channels && ch < 32; ++ch) picture.channels.push_back(ch);
    }
    const std::string png = plot::dump_png(dump, o.scale, picture);
    if (png.empty()) {
      std::fprintf(stderr, "%s: %s: the picture could not be drawn at %dx%d\n", kName, o.png.c_str(), o.width,
                   o.height);
      return 2;
    }
    if (!write_file(o.png, png)) return 2;
  }
  return status;
}
