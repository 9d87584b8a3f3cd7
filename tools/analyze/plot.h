// A picture of the dump: one trace per channel against the scan index, with
// axes and a legend, drawn into a PNG without a display.
#pragma once

#include <string>
#include <vector>

#include "samples.h"

namespace plot {

struct Picture {
  int width = 1200;
  int height = 700;
  std::string title;
  std::vector<size_t> channels;  // of the dump, in legend order
};

// The PNG's bytes; empty when it could not be made.
std::string dump_png(const samples::Dump& dump, const samples::Scale& scale, const Picture& picture);

}  // namespace plot
