#include "screen.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace view {

namespace {

constexpr size_t kMessageLines = 200;       // kept of the program's other lines
constexpr size_t kLongestLine = 64 * 1024;  // a longer one is cut into pieces
constexpr int kMinMessageRows = 4;          // the program's prompt stays in sight
constexpr int kWideLayout = 112;            // from here on, every column

bool is_wide(char32_t c) {
  // clang-format off
  static constexpr char32_t kWide[][2] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFD},
  };
  // clang-format on
  for (const auto& range : kWide) {
    if (c >= range[0] && c <= range[1]) return true;
  }
  return false;
}

// The next UTF-8 character at `pos`: its code point and length; a byte that
// starts none is one character U+FFFD.
char32_t next_char(std::string_view s, size_t pos, size_t& length) {
  const auto b = static_cast<unsigned char>(s[pos]);
  length = 1;
  if (b < 0x80) return b;
  const size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (n == 0 || pos + n > s.size()) return 0xFFFD;
  char32_t c = b & (0x3F >> (n - 1));
  for (size_t i = 1; i < n; ++i) {
    const auto cont = static_cast<unsigned char>(s[pos + i]);
    if ((cont & 0xC0) != 0x80) return 0xFFFD;
    c = c << 6 | (cont & 0x3F);
  }
  length = n;
  return c;
}

std::string format(const char* pattern, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

// A number in exactly `width` columns: with fewer decimals where it needs
// the room, and as stars where even none fit, so that a wild value never
// shifts the columns after it.
std::string bounded(double v, int width, int decimals, bool plus = false) {
  for (int d = decimals; d >= 0; --d) {
    const std::string text = format(plus ? "%+*.*f" : "%*.*f", width, d, v);
    if (static_cast<int>(text.size()) <= width) return text;
  }
  return std::string(static_cast<size_t>(width), '*');
}

std::string rule(std::string_view label, int width) {
  std::string line = "-- " + std::string(label) + " ";
  std::string fitted = fit(line, width);
  int used = 0;
  for (size_t i = 0; i < fitted.size();) {
    size_t n = 0;
    used += is_wide(next_char(fitted, i, n)) ? 2 : 1;
    i += n;
  }
  fitted.append(static_cast<size_t>(std::max(0, width - used)), '-');
  return fitted;
}

// A line of words, not the start of a line of codes that is still coming.
bool is_text(std::string_view line) {
  return line.find_first_not_of("0123456789abcdefABCDEF- \r") != std::string_view::npos;
}

}  // namespace

std::string fit(std::string_view utf8, int width) {
  std::string out;
  int column = 0;
  for (size_t i = 0; i < utf8.size();) {
    size_t n = 0;
    const char32_t c = next_char(utf8, i, n);
    if (c == '\t') {
      const int to = std::min(width, (column / 8 + 1) * 8);
      out.append(static_cast<size_t>(to - column), ' ');
      column = to;
    } else if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) {
      const int w = is_wide(c) ? 2 : 1;
      if (column + w > width) break;
      if (c == 0xFFFD && n == 1) {
        out += '?';
      } else {
        out.append(utf8.substr(i, n));
      }
      column += w;
    }
    if (column >= width) break;
    i += n;
  }
  return out;
}

bool Reference::volts_of(int channel, double& v) const {
  if (every_channel) {
    v = volts;
    return true;
  }
  for (const auto& [ch, volts_here] : channels) {
    if (ch == channel) {
      v = volts_here;
      return true;
    }
  }
  return false;
}

namespace {

bool parse_volts(std::string_view text, double& v) {
  if (text.empty() || text.size() > 32) return false;
  const std::string copy(text);
  char* end = nullptr;
  v = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() && std::isfinite(v) && std::abs(v) <= 1000;
}

}  // namespace

bool parse_reference(std::string_view text, Reference& reference) {
  Reference r;
  if (text.find('=') == std::string_view::npos) {
    if (!parse_volts(text, r.volts)) return false;
    r.every_channel = true;
  } else {
    while (true) {
      const size_t comma = std::min(text.find(','), text.size());
      const std::string_view part = text.substr(0, comma);
      const size_t equals = part.find('=');
      if (equals == std::string_view::npos || equals == 0) return false;
      int ch = 0;
      const auto [end, error] = std::from_chars(part.data(), part.data() + equals, ch);
      double v = 0;
      if (error != std::errc() || end != part.data() + equals || ch < 0 || ch > 9999 ||
          !parse_volts(part.substr(equals + 1), v)) {
        return false;
      }
      r.channels.emplace_back(ch, v);
      if (comma == text.size()) break;
      text.remove_prefix(comma + 1);
    }
  }
  reference = std::move(r);
  return true;
}

Display::Display(Settings settings) : settings_(std::move(settings)) {
  settings_.window = std::max<size_t>(settings_.window, 1);
  settings_.repeat = std::max(settings_.repeat, 1);
}

void Display::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    const size_t take = end == std::string_view::npos ? bytes.size() : end;
    partial_.append(bytes.substr(0, take));
    if (end != std::string_view::npos || partial_.size() >= kLongestLine) {
      line(partial_);
      partial_.clear();
    }
    bytes.remove_prefix(end == std::string_view::npos ? take : take + 1);
  }
}

void Display::line(std::string_view text) {
  while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (samples::parse_adjust_line(text, entries_)) return adjust_line();
  in_display_ = false;
  bool ends_scan = true;
  dump_codes_.clear();
  if (samples::parse_dump_line(text, dump_codes_, ends_scan)) {
    dump_scans_ += ends_scan ? 1 : 0;
    return;
  }
  messages_.emplace_back(text);
  if (messages_.size() > kMessageLines) messages_.pop_front();
}

// One line of adjustment mode. A new display (after the program's prompt, or
// with other channels) starts the windows afresh; a program that prints each
// pass several times counts it once.
void Display::adjust_line() {
  bool same = in_display_ && channels_.size() == entries_.size();
  for (size_t i = 0; same && i < entries_.size(); ++i) same = channels_[i].number == entries_[i].channel;
  if (!same) {
    channels_.resize(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (channels_[i].number != entries_[i].channel) {
        channels_[i].settled_on[0] = false;
        channels_[i].settled_on[1] = false;
      }
      channels_[i].number = entries_[i].channel;
      channels_[i].window.clear();
      channels_[i].window.reserve(settings_.window);
      channels_[i].next = 0;
      channels_[i].sum = 0;
      channels_[i].reference = -1;
      channels_[i].within = 0;
      channels_[i].anchor = 0;
      // A new display keeps what the references settled at: the second
      // reference may be applied while the program shows another group.
    }
    passes_ = 0;
    lines_in_display_ = 0;
  }
  in_display_ = true;
  if (lines_in_display_++ % static_cast<size_t>(settings_.repeat) != 0) return;
  ++passes_;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Channel& ch = channels_[i];
    ch.latest = entries_[i].code;
    const int32_t value = settings_.scale.value(ch.latest);
    if (ch.window.size() < settings_.window) {
      ch.window.push_back(value);  // within the reserved room
    } else {
      ch.sum -= ch.window[ch.next];
      ch.window[ch.next] = value;
    }
    ch.sum += value;
    ch.next = (ch.next + 1) % settings_.window;
    if (!settings_.references.empty()) judge(ch);
  }
}

namespace {

// The code a voltage should read, as a value (Scale::value) that may lie
// between codes.
double expected_value(const samples::Scale& scale, double volts) {
  const double lowest = scale.format == samples::CodeFormat::OffsetBinary ? 0.0 : -32768.0;
  // To a millionth of an LSB: 9.5 V is code 63168, not a hair below it.
  return lowest + std::round((volts - scale.lo_v) / scale.step_v() * 1e6) / 1e6;
}

}  // namespace

// After each pass: the reference in effect is the one nearest the window's
// mean. The mean has stayed within the tolerance of where it stood
// `within` passes ago; once that spans a full window of passes the channel
// is settled, and its mean is kept for the reference: the offset and the
// gain are worked out from those.
void Display::judge(Channel& ch) const {
  const double mean = static_cast<double>(ch.sum) / static_cast<double>(ch.window.size());
  int nearest = -1;
  double nearest_value = 0;
  for (size_t r = 0; r < settings_.references.size() && r < 2; ++r) {
    double volts = 0;
    if (!settings_.references[r].volts_of(ch.number, volts)) continue;
    const double value = expected_value(settings_.scale, volts);
    if (nearest < 0 || std::abs(mean - value) < std::abs(mean - nearest_value)) {
      nearest = static_cast<int>(r);
      nearest_value = value;
    }
  }
  if (nearest != ch.reference || std::abs(mean - ch.anchor) > settings_.tolerance_lsb) {
    ch.reference = nearest;
    ch.anchor = mean;
    ch.within = 0;
  }
  ++ch.within;
  if (nearest >= 0 && settled(ch)) {
    ch.settled_mean[nearest] = mean;
    ch.settled_on[nearest] = true;
  }
}

bool Display::settled(const Channel& ch) const {
  return ch.within > settings_.window && ch.window.size() == settings_.window;
}

Display::Trim Display::trim(size_t index) const {
  Trim t;
  if (index >= channels_.size()) return t;
  const Channel& ch = channels_[index];
  if (ch.reference < 0 || ch.window.empty()) return t;
  const samples::Scale& scale = settings_.scale;
  double volts = 0;
  settings_.references[static_cast<size_t>(ch.reference)].volts_of(ch.number, volts);
  const samples::Stats s = samples::stats_of(std::span<const int32_t>(ch.window));
  t.expected = true;
  t.expected_value = expected_value(scale, volts);
  t.deviation_lsb = s.mean - t.expected_value;
  t.uncertainty_lsb = s.count > 1 ? s.sd / std::sqrt(static_cast<double>(s.count)) : 0;
  t.settled = settled(ch);
  // Two references settled: the line through both, against the ideal one.
  if (settings_.references.size() >= 2 && ch.settled_on[0] && ch.settled_on[1]) {
    double v0 = 0;
    double v1 = 0;
    settings_.references[0].volts_of(ch.number, v0);
    settings_.references[1].volts_of(ch.number, v1);
    const double zero = expected_value(scale, 0);
    const double x0 = expected_value(scale, v0) - zero;
    const double x1 = expected_value(scale, v1) - zero;
    if (std::abs(x1 - x0) >= 1) {
      const double y0 = ch.settled_mean[0] - zero;
      const double y1 = ch.settled_mean[1] - zero;
      const double gain = (y1 - y0) / (x1 - x0);
      t.calibrated = true;
      t.offset_lsb = y0 - gain * x0;
      t.gain_error_pct = (gain - 1) * 100;
    }
  }
  return t;
}

std::string Display::heading(int width) const {
  const samples::Scale& scale = settings_.scale;
  std::string text = format("%s | %zu passes, window %zu | ", settings_.program.c_str(), passes_, settings_.window);
  if (settings_.references.empty()) {
    text += format("%s, %+g to %+g V",
                   scale.format == samples::CodeFormat::OffsetBinary ? "offset binary" : "two's complement", scale.lo_v,
                   scale.hi_v);
  } else {
    text += format("settled within %g LSB", settings_.tolerance_lsb);
  }
  return fit(text, width);
}

// Rows for the channels, the last one saying how many more a taller
// terminal would show.
template <class Row>
void add_rows(std::vector<std::string>& lines, size_t count, size_t rows, int width, Row row) {
  const size_t shown = std::min(rows, count);
  for (size_t i = 0; i < shown; ++i) {
    if (i + 1 == shown && shown < count) {
      lines.push_back(fit(format("(%zu more channels: a taller terminal shows them)", count - i), width));
      break;
    }
    lines.push_back(fit(row(i), width));
  }
}

std::vector<std::string> Display::table(int width, size_t rows) const {
  if (!settings_.references.empty()) return trim_table(width, rows);
  const samples::Scale& scale = settings_.scale;
  const bool wide = width >= kWideLayout;
  std::vector<std::string> lines;
  lines.push_back(heading(width));
  lines.push_back(fit(wide ? "latest                  |window: codes                   |window: volts, bits"
                           : "latest            |window: codes                   |window: volts, bits",
                      width));
  std::string head =
      wide ? format("%4s %4s %5s %8s|", "ch", "code", "dec", "volts") : format("%4s %4s %8s|", "ch", "code", "volts");
  head += format("%6s %6s %7s %4s %5s|", "min", "max", "mean", "p-p", "sd");
  head += wide ? format("%8s %8s %8s %6s %6s %5s %5s", "min V", "max V", "mean V", "p-p mV", "sd mV", "eff", "nf")
               : format("%8s %6s %5s %5s", "mean V", "sd mV", "eff", "nf");
  lines.push_back(fit(head, width));
  if (channels_.empty()) {
    lines.push_back(fit("(no adjustment display yet: start one in the program below)", width));
    return lines;
  }
  add_rows(lines, channels_.size(), rows, width, [&](size_t i) {
    const Channel& ch = channels_[i];
    const samples::Stats s = samples::stats_of(std::span<const int32_t>(ch.window));
    const double latest_v = scale.volts(scale.value(ch.latest));
    std::string row = wide ? format("%4d %04x %5d %+8.4f|", ch.number, ch.latest, scale.value(ch.latest), latest_v)
                           : format("%4d %04x %+8.4f|", ch.number, ch.latest, latest_v);
    row += format("%6d %6d %7.1f %4d ", s.min, s.max, s.mean, s.peak_to_peak()) + bounded(s.sd, 5, 2) + "|";
    const double pp_mv = scale.spread_volts(s.peak_to_peak()) * 1e3;
    const double sd_mv = scale.spread_volts(s.sd) * 1e3;
    const samples::Resolution bits = samples::resolution_of(s.sd);
    row += wide ? format("%+8.4f %+8.4f %+8.4f ", scale.volts(s.min), scale.volts(s.max), scale.volts(s.mean)) +
                      bounded(pp_mv, 6, 2) + " " + bounded(sd_mv, 6, 2)
                : format("%+8.4f ", scale.volts(s.mean)) + bounded(sd_mv, 6, 2);
    row += format(" %5.2f %5.2f", bits.effective, bits.noise_free);
    return row;
  });
  return lines;
}

// Trimming against a reference: per channel the deviation of the window's
// mean from the reference's code, its standard error, the settled mark, the
// noise, and the offset and gain once both references have settled.
std::vector<std::string> Display::trim_table(int width, size_t rows) const {
  const samples::Scale& scale = settings_.scale;
  std::vector<std::string> lines;
  lines.push_back(heading(width));
  lines.push_back(fit("latest            |window mean against the reference  |window |two references", width));
  lines.push_back(fit(format("%4s %4s %8s|%8s %8s %5s %7s %3s|%6s |%7s %7s", "ch", "code", "volts", "expect V",
                             "dev LSB", "+-LSB", "dev mV", "set", "sd", "offset", "gain %"),
                      width));
  if (channels_.empty()) {
    lines.push_back(fit("(no adjustment display yet: start one in the program below)", width));
    return lines;
  }
  add_rows(lines, channels_.size(), rows, width, [&](size_t i) {
    const Channel& ch = channels_[i];
    const samples::Stats s = samples::stats_of(std::span<const int32_t>(ch.window));
    std::string row = format("%4d %04x %+8.4f|", ch.number, ch.latest, scale.volts(scale.value(ch.latest)));
    const Trim t = trim(i);
    if (t.expected) {
      row += format("%+8.4f ", scale.volts(t.expected_value)) + bounded(t.deviation_lsb, 8, 2, true) + " " +
             bounded(t.uncertainty_lsb, 5, 2) + " " + bounded(scale.spread_volts(t.deviation_lsb) * 1e3, 7, 3, true) +
             format(" %3s|", t.settled ? "yes" : "no");
    } else {
      row += format("%8s %8s %5s %7s %3s|", "-", "-", "-", "-", "-");
    }
    row += bounded(s.sd, 6, 2) + " |";
    row += t.calibrated ? bounded(t.offset_lsb, 7, 2, true) + " " + bounded(t.gain_error_pct, 7, 3, true)
                        : format("%7s %7s", "-", "-");
    return row;
  });
  return lines;
}

std::string Display::frame(int width, int height) const {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width < kMinWidth || height < kMinHeight) {
    // Too small for the table: the heading stays at the top, and what is
    // missing is said; nothing scrolls.
    std::vector<std::string> lines = {
        heading(width),
        fit(format("terminal %dx%d: the table needs %dx%d", width, height, kMinWidth, kMinHeight), width)};
    if (height < 2) lines.resize(1);
    std::string out = "\x1b[H";
    for (size_t i = 0; i < lines.size(); ++i) {
      out += lines[i];
      out += "\x1b[K";
      if (i + 1 < lines.size()) out += "\r\n";
    }
    out += "\x1b[J";
    return out;
  }
  const int header_rows = 3;
  const int table_rows = std::max(1, height - header_rows - 1 - kMinMessageRows);
  std::vector<std::string> lines = table(width, static_cast<size_t>(table_rows));
  lines.push_back(rule(settings_.program + (dump_scans_ > 0 ? ": dump of " + std::to_string(dump_scans_) +
                                                                  " scans received (./daq analyze shows it)"
                                                            : ""),
                       width));
  // The program's last lines, its prompt or the line it is writing at the end.
  const size_t room = static_cast<size_t>(std::max(0, height - static_cast<int>(lines.size())));
  std::vector<std::string_view> tail;
  if (is_text(partial_)) tail.push_back(partial_);
  for (auto it = messages_.rbegin(); it != messages_.rend() && tail.size() < room; ++it) tail.push_back(*it);
  for (auto it = tail.rbegin(); it != tail.rend(); ++it) lines.push_back(fit(*it, width));

  std::string out = "\x1b[H";
  for (size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    out += "\x1b[K";
    if (i + 1 < lines.size()) out += "\r\n";
  }
  out += "\x1b[J";
  return out;
}

std::string Display::summary(int width) const {
  if (channels_.empty()) return {};
  std::string out;
  for (const std::string& line : table(std::max(width, kMinWidth), channels_.size())) out += line + "\n";
  return out;
}

std::string Display::last_lines(size_t n, int width) const {
  std::string out;
  const size_t first = messages_.size() > n ? messages_.size() - n : 0;
  for (size_t i = first; i < messages_.size(); ++i) out += fit(messages_[i], std::max(width, 20)) + "\n";
  if (is_text(partial_)) out += fit(partial_, std::max(width, 20)) + "\n";
  return out;
}

}  // namespace view
