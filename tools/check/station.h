// The station file: per slot the model and a label (TOML, docs/station.md).
#pragma once

#include <map>
#include <string>

namespace daq_check {

struct StationSlot {
  std::string model, label;
};

using Station = std::map<int, StationSlot>;

// The slots the file names; throws std::runtime_error naming file, line and
// reason.
Station read_station(const std::string& path);

}  // namespace daq_check
