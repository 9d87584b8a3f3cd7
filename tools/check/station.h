// The station file: per slot the model and a label (TOML, docs/station.md).
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace daq_check {

struct StationSlot {
  std::string model, label;
};

using Station = std::map<int, StationSlot>;

// The slots the file names. Throws config::Error, one line naming the file
// and the reason, with the line where there is one: a file that is missing,
// not a regular file (a folder, a named pipe, a device), larger or nested
// deeper than the suite's TOML files may be, neither UTF-8 nor code page
// 932, not TOML, or not a station file.
Station read_station(const std::string& path);

// The same for the text of a file called `name` (the fuzz target's way in).
Station read_station_text(const std::string& name, std::string_view text);

}  // namespace daq_check
