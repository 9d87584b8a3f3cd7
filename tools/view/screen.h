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

struct Settings {
  std::string program;  // its name, for the heading
  samples::Scale scale;
  size_t window = 256;  // passes
  int repeat = 1;       // lines a pass prints (vx414chk: 16)
};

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
  };

  void line(std::string_view text);
  void adjust_line();
  std::vector<std::string> table(int width, size_t rows) const;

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
