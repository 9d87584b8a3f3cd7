/*
 * Reads a test program's text transcript into a dump of sample codes, the adjustment phases and a
 * title, beside the helpers that parse scales, work out statistics and check codes.
 * read_transcript offers each line first to DumpReader, which claims the first unbroken run of
 * code lines, and then to parse_adjust_line. Adjust lines in a row that name the same channels
 * grow one phase, and the first other non-blank line becomes the title. The first complete scan
 * fixes the dump's channel count, and scans of any other length are noted and left out.
 */
#include "samples.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace samples {

namespace {

constexpr std::string_view kBoardHeaderTail = "枚目のデータです。";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hexadecimal digits at the start of `text`.
bool hex4(std::string_view text, uint16_t& code) {
  if (text.size() < 4) return false;
  unsigned value = 0;
  for (size_t i = 0; i < 4; ++i) {
    const int d = hex_digit(text[i]);
    if (d < 0) return false;
    // Four bits a digit, first digit highest: "12aF" gives 0x12AF.
    value = value << 4 | static_cast<unsigned>(d);
  }
  code = static_cast<uint16_t>(value);
  return true;
}

std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

bool parse_double(std::string_view text, double& value) {
  if (text.empty()) return false;
  // strtod needs a terminated string, which the copy gives. The whole text must be used up, so
  // "1.5V" fails, and inf or nan fail too.
  const std::string copy(text);
  char* end = nullptr;
  value = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() && std::isfinite(value);
}

}  // namespace

bool parse_range(std::string_view text, Scale& scale) {
  const size_t colon = text.find(':');
  double lo = 0;
  double hi = 0;
  if (colon == std::string_view::npos) {
    // One number gives a range symmetric about zero: "10" is -10 V to +10 V. Zero or a negative
    // number is refused, and "lo:hi" needs hi above lo.
    if (!parse_double(text, hi) || !(hi > 0)) return false;
    lo = -hi;
  } else if (!parse_double(text.substr(0, colon), lo) || !parse_double(text.substr(colon + 1), hi) || !(hi > lo)) {
    return false;
  }
  scale.lo_v = lo;
  scale.hi_v = hi;
  return true;
}

bool parse_code_format(std::string_view text, Scale& scale) {
  if (text == "offset") {
    scale.format = CodeFormat::OffsetBinary;
  } else if (text == "twos") {
    scale.format = CodeFormat::TwosComplement;
  } else {
    return false;
  }
  return true;
}

std::string describe(const Scale& scale) {
  char text[160];
  std::snprintf(text, sizeof text, "%s, %+g V to %+g V, %g uV a step",
                scale.format == CodeFormat::OffsetBinary ? "offset binary" : "two's complement", scale.lo_v, scale.hi_v,
                scale.step_v() * 1e6);
  return text;
}

Stats stats_of(std::span<const int32_t> values) {
  Stats s;
  s.count = values.size();
  if (values.empty()) return s;
  int64_t sum = 0;
  s.min = values.front();
  s.max = values.front();
  for (const int32_t v : values) {
    sum += v;
    s.min = std::min(s.min, v);
    s.max = std::max(s.max, v);
  }
  s.mean = static_cast<double>(sum) / static_cast<double>(values.size());
  double squares = 0;  // around the mean: no cancellation of large sums
  for (const int32_t v : values) squares += (v - s.mean) * (v - s.mean);
  // Population deviation: the sum of squares is divided by the count, not the count less one.
  s.sd = std::sqrt(squares / static_cast<double>(values.size()));
  return s;
}

Resolution resolution_of(double rms_lsb) {
  // Bits left by a noise span of 65536 codes, capped at kBits: an rms of 4 LSB gives log2(16384) =
  // 14. A span of zero gives kBits, and the noise-free figure uses the peak-to-peak span.
  auto bits = [](double span) { return span > 0 ? std::min<double>(kBits, std::log2(65536.0 / span)) : kBits; };
  return Resolution{.effective = bits(rms_lsb), .noise_free = bits(kPeakToPeakPerRms * rms_lsb)};
}

bool parse_dump_line(std::string_view line, std::vector<uint16_t>& codes, bool& ends_scan) {
  line = without_line_end(line);
  // A plain line of codes is a whole scan. A line ending in the header tail and a decimal number
  // leaves the scan open, so the next line's codes join it.
  ends_scan = true;
  // vx428chk: "<codes> N枚目のデータです。", or the header alone.
  if (line.ends_with(kBoardHeaderTail)) {
    line.remove_suffix(kBoardHeaderTail.size());
    size_t digits = 0;
    while (digits < line.size() && line[line.size() - 1 - digits] >= '0' && line[line.size() - 1 - digits] <= '9') {
      ++digits;
    }
    if (digits == 0) return false;
    line.remove_suffix(digits);
    ends_scan = false;
  }
  const size_t before = codes.size();
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    uint16_t code = 0;
    // Each code must be exactly four digits followed by a blank or the line's end, so "12345" is
    // refused rather than split.
    const bool word_ends = i + 4 == line.size() || (i + 4 < line.size() && line[i + 4] == ' ');
    if (!word_ends || !hex4(line.substr(i), code)) {
      // The codes this line added are taken back, so a partly read line never reaches the scan.
      codes.resize(before);
      return false;
    }
    codes.push_back(code);
    i += 4;
  }
  // A line with no codes counts only when it was a header alone; an empty line returns false and
  // so ends the dump.
  return codes.size() > before || !ends_scan;
}

bool parse_adjust_line(std::string_view line, std::vector<Entry>& entries) {
  line = without_line_end(line);
  entries.clear();
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    // At least two decimal digits, a hyphen, four hexadecimal digits.
    int channel = 0;
    const auto [end, error] = std::from_chars(line.data() + i, line.data() + line.size(), channel);
    const size_t digits = static_cast<size_t>(end - (line.data() + i));
    // from_chars takes a minus sign, which the check against negative channels refuses. Fewer than
    // two digits is refused: "3-0ABC" fails and "03-0ABC" passes.
    if (error != std::errc() || digits < 2 || channel < 0) return false;
    i += digits;
    uint16_t code = 0;
    if (i >= line.size() || line[i] != '-' || !hex4(line.substr(i + 1), code)) return false;
    i += 5;
    if (i < line.size() && line[i] != ' ') return false;
    entries.push_back(Entry{channel, code});
  }
  return !entries.empty();
}

int display_repeat(std::string_view program_or_title) {
  return program_or_title.find("vx414chk") != std::string_view::npos ||
                 program_or_title.find("VX-414") != std::string_view::npos
             ? 16
             : 1;
}

namespace {

// Collects the dump: the first lines of codes in a row.
class DumpReader {
 public:
  // True while the line belongs to the dump.
  bool take(std::string_view line, uint32_t number) {
    // Once the first run of code lines is over, later code lines are not taken and fall through to
    // the other parsers.
    if (done_) return false;
    bool ends_scan = true;
    if (!parse_dump_line(line, scan_, ends_scan)) {
      // The first line that is not codes closes a started dump and flushes the scan in progress.
      if (started_) finish();
      return false;
    }
    if (!started_) {
      started_ = true;
      dump_.first_line = number;
    }
    dump_.last_line = number;
    if (ends_scan) end_scan();
    return true;
  }

  std::optional<Dump> result() {
    if (started_ && !done_) finish();
    // Channels stay 0 until a scan ends, so a run of header lines with no codes gives no dump.
    if (dump_.channels == 0) return std::nullopt;
    return std::move(dump_);
  }

 private:
  void end_scan() {
    ++scan_number_;
    // With a first scan of 8 codes, a later scan of 7 is noted by its zero-based number and left
    // out.
    if (dump_.channels == 0) dump_.channels = scan_.size();
    if (scan_.size() == dump_.channels) {
      dump_.codes.insert(dump_.codes.end(), scan_.begin(), scan_.end());
    } else {
      dump_.notes.push_back("scan " + std::to_string(scan_number_ - 1) + " (line " + std::to_string(dump_.last_line) +
                            ") holds " + std::to_string(scan_.size()) + " samples, not " +
                            std::to_string(dump_.channels) + ": left out");
    }
    scan_.clear();
  }

  void finish() {
    if (!scan_.empty()) end_scan();
    done_ = true;
  }

  Dump dump_;
  std::vector<uint16_t> scan_;
  size_t scan_number_ = 0;
  bool started_ = false;
  bool done_ = false;
};

bool same_channels(const std::vector<int>& channels, const std::vector<Entry>& entries) {
  if (channels.size() != entries.size()) return false;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (channels[i] != entries[i].channel) return false;
  }
  return true;
}

}  // namespace

Transcript read_transcript(std::istream& in) {
  Transcript t;
  DumpReader dump;
  std::vector<Entry> entries;
  bool in_phase = false;
  std::string line;
  uint32_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (dump.take(line, number)) continue;
    if (parse_adjust_line(line, entries)) {
      // A new phase starts after any other line or when the channel list differs in content or
      // order. Otherwise codes are appended, so a phase holds one code per channel for each of its
      // lines.
      if (!in_phase || !same_channels(t.phases.back().channels, entries)) {
        AdjustPhase phase;
        for (const Entry& e : entries) phase.channels.push_back(e.channel);
        phase.first_line = number;
        t.phases.push_back(std::move(phase));
      }
      AdjustPhase& phase = t.phases.back();
      for (const Entry& e : entries) phase.codes.push_back(e.code);
      phase.last_line = number;
      in_phase = true;
      continue;
    }
    // Any other line ends the phase, so the same channels after it start a new one.
    in_phase = false;
    const std::string_view text = without_line_end(line);
    if (t.title.empty() && text.find_first_not_of(" \t") != std::string_view::npos) t.title = text;
  }
  t.dump = dump.result();
  return t;
}

std::vector<SequenceFault> check_sequence(std::span<const uint16_t> codes) {
  std::vector<SequenceFault> faults;
  for (size_t i = 1; i < codes.size(); ++i) {
    const uint16_t previous = codes[i - 1];
    // The subtraction wraps, so 0xFFFF followed by 0x0000 is a step of 1. A step below 0x8000
    // counts as lost codes (5 then 9: 3 lost). A larger step counts as going back by 0x10000 -
    // step (9 then 5: back 4).
    const uint16_t step = static_cast<uint16_t>(codes[i] - previous);  // mod 65536
    if (step == 1) continue;
    SequenceFault f{SequenceFault::Kind::Lost, i, previous, codes[i], 0};
    if (step == 0) {
      f.kind = SequenceFault::Kind::Repeated;
    } else if (step < 0x8000) {
      f.count = step - 1u;
    } else {
      f.kind = SequenceFault::Kind::Back;
      f.count = 0x10000u - step;
    }
    faults.push_back(f);
  }
  return faults;
}

bool looks_like_counting(const Dump& dump) {
  const size_t n = dump.codes.size();
  if (n < 2 || dump.scans() < 2) return false;
  size_t ones = 0;
  size_t boundaries = 0;
  size_t boundary_ones = 0;
  for (size_t i = 1; i < n; ++i) {
    const bool one = static_cast<uint16_t>(dump.codes[i] - dump.codes[i - 1]) == 1;
    ones += one ? 1 : 0;
    if (i % dump.channels == 0) {
      ++boundaries;
      boundary_ones += one ? 1 : 0;
    }
  }
  // At least nine tenths of all steps and of the steps across scan boundaries must be +1, so the
  // count has to run on from channel to channel and from scan to scan. With 100 codes there are 99
  // steps, and at least 90 of them must be ones.
  return ones * 10 >= (n - 1) * 9 && boundary_ones * 10 >= boundaries * 9;
}

}  // namespace samples
