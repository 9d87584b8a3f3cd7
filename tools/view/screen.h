// What daq_view shows: the program's output read line by line, the codes of
// adjustment mode gathered per channel over a window of recent passes, and
// the screen drawn from them (a table that stays in place, the program's
// other lines below it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "samples.h"

namespace view {

// A reference source on the inputs: its volts for every channel shown, or
// for the channels named ("--expect 3=1.0,4=-2.5").
struct Reference {
  bool every_channel = false;
  double volts = 0;                              // with every_channel
  std::vector<std::pair<int, double>> channels;  // otherwise
  // The volts it puts on a channel; false when it names not that channel.
  bool volts_of(int channel, double& v) const;
};
// "VOLTS" or "CH=VOLTS,CH=VOLTS,..."; false when the text is no such value.
bool parse_reference(std::string_view text, Reference& reference);

struct Settings {
  std::string program;  // its name, for the heading
  samples::Scale scale;
  size_t window = 256;  // passes
  int repeat = 1;       // lines a pass prints (vx414chk: 16)
  // One reference, or two applied one after the other (zero and near full
  // scale): each channel is judged against the one its mean is nearest.
  std::vector<Reference> references;
  double tolerance_lsb = 0.5;
};

// The smallest terminal the table is drawn on; a smaller one keeps the
// heading and says so.
inline constexpr int kMinWidth = 40;
inline constexpr int kMinHeight = 8;

class Display {
 public:
  explicit Display(Settings settings);

  // The program's output as it comes, in pieces of any size.
  void feed(std::string_view bytes);

  // The whole screen, width x height, as escape sequences from the top left
  // (every line cleared to its end, the rest of the screen cleared).
  std::string frame(int width, int height) const;
  // The table as plain lines, for the terminal after view has ended.
  std::string summary(int width) const;
  // The program's last n lines of text (its last prompt or error), plain.
  std::string last_lines(size_t n, int width) const;

  size_t passes() const { return passes_; }

 private:
  struct Channel {
    int number = 0;
    uint16_t latest = 0;
    std::vector<int32_t> window;  // values, filled round and round
    size_t next = 0;
    int64_t sum = 0;  // of the window
    // Against the references: the one in effect (-1: none names the
    // channel), the passes the window's mean has stayed within the
    // tolerance of `anchor`, and the mean each reference settled at last.
    int reference = -1;
    size_t within = 0;
    double anchor = 0;
    double settled_mean[2] = {0, 0};
    bool settled_on[2] = {false, false};
  };

 public:
  // What a channel shows against the references (for the table and tests).
  struct Trim {
    bool expected = false;  // a reference names the channel
    double expected_value = 0;
    double deviation_lsb = 0;    // of the window's mean
    double uncertainty_lsb = 0;  // standard error of that mean
    bool settled = false;        // the mean has stayed within the tolerance over a window of passes
    bool calibrated = false;     // both references settled: offset and gain known
    double offset_lsb = 0;       // at 0 V
    double gain_error_pct = 0;
  };
  // By position in the display (0 is its first channel).
  Trim trim(size_t index) const;
  size_t channels() const { return channels_.size(); }

 private:
  void line(std::string_view text);
  void adjust_line();
  void judge(Channel& ch) const;
  bool settled(const Channel& ch) const;
  std::vector<std::string> table(int width, size_t rows) const;
  std::vector<std::string> trim_table(int width, size_t rows) const;
  std::string heading(int width) const;

  Settings settings_;
  std::string partial_;
  std::deque<std::string> messages_;
  std::vector<samples::Entry> entries_;
  std::vector<uint16_t> dump_codes_;
  std::vector<Channel> channels_;
  size_t passes_ = 0;
  size_t lines_in_display_ = 0;
  bool in_display_ = false;
  size_t dump_scans_ = 0;
};

// The text fitted to `width` terminal columns: tabs expanded, control
// characters dropped, wide (East Asian) characters counted as two columns.
std::string fit(std::string_view utf8, int width);

}  // namespace view
