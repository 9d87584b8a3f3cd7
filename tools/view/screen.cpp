#include "screen.h"

#include <algorithm>
#include <cstdio>
#include <span>

namespace view {

namespace {

constexpr size_t kMessageLines = 200;       // kept of the program's other lines
constexpr size_t kLongestLine = 64 * 1024;  // a longer one is cut into pieces
constexpr int kMinMessageRows = 4;          // the program's prompt stays in sight
constexpr int kWideLayout = 98;             // from here on, minimum and maximum in volts too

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
      channels_[i].number = entries_[i].channel;
      channels_[i].window.clear();
      channels_[i].window.reserve(settings_.window);
      channels_[i].next = 0;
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
      ch.window[ch.next] = value;
    }
    ch.next = (ch.next + 1) % settings_.window;
  }
}

std::vector<std::string> Display::table(int width, size_t rows) const {
  const samples::Scale& scale = settings_.scale;
  const bool wide = width >= kWideLayout;
  std::vector<std::string> lines;
  lines.push_back(
      fit(format("%s | %zu passes, window %zu | %s, %+g to %+g V", settings_.program.c_str(), passes_, settings_.window,
                 scale.format == samples::CodeFormat::OffsetBinary ? "offset binary" : "two's complement", scale.lo_v,
                 scale.hi_v),
          width));
  lines.push_back(fit("latest                  |window: codes                   |window: volts", width));
  std::string head =
      format("%4s %4s %5s %8s|%6s %6s %7s %4s %5s|", "ch", "code", "dec", "volts", "min", "max", "mean", "p-p", "sd");
  head += wide ? format("%8s %8s %8s %6s %6s", "min V", "max V", "mean V", "p-p mV", "sd mV")
               : format("%8s %6s %6s", "mean V", "p-p mV", "sd mV");
  lines.push_back(fit(head, width));
  if (channels_.empty()) {
    lines.push_back(fit("(no adjustment display yet: start one in the program below)", width));
    return lines;
  }
  const size_t shown = std::min(rows, channels_.size());
  for (size_t i = 0; i < shown; ++i) {
    const Channel& ch = channels_[i];
    if (i + 1 == shown && shown < channels_.size()) {
      lines.push_back(fit(format("(%zu more channels: a taller terminal shows them)", channels_.size() - i), width));
      break;
    }
    const samples::Stats s = samples::stats_of(std::span<const int32_t>(ch.window));
    std::string row =
        format("%4d %04x %5d %+8.4f|%6d %6d %7.1f %4d %5.2f|", ch.number, ch.latest, scale.value(ch.latest),
               scale.volts(scale.value(ch.latest)), s.min, s.max, s.mean, s.peak_to_peak(), s.sd);
    const double pp_mv = scale.spread_volts(s.peak_to_peak()) * 1e3;
    const double sd_mv = scale.spread_volts(s.sd) * 1e3;
    row += wide ? format("%+8.4f %+8.4f %+8.4f %6.2f %6.2f", scale.volts(s.min), scale.volts(s.max),
                         scale.volts(s.mean), pp_mv, sd_mv)
                : format("%+8.4f %6.2f %6.2f", scale.volts(s.mean), pp_mv, sd_mv);
    lines.push_back(fit(row, width));
  }
  return lines;
}

std::string Display::frame(int width, int height) const {
  width = std::max(width, 20);
  height = std::max(height, 8);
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
  for (const std::string& line : table(std::max(width, 20), channels_.size())) out += line + "\n";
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
