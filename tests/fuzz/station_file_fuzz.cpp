// The station-file reader of daq_check on any bytes (UTF-8 or code page 932).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_check.h"
#include "station.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz::read_or_one_line_error([&] {
    const daq_check::Station station = daq_check::read_station_text(fuzz::kFileName, text);
    // A station that was read names only slots that exist and models some program checks.
    for (const auto& [slot, board] : station) {
      if (slot < 0 || slot > 7) std::abort();
    }
  });
  return 0;
}
