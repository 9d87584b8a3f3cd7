// The station file, read before any program runs: through the suite's one
// reader of hand-written TOML files (its limits on size and nesting, only
// regular files), in UTF-8 or code page 932.
#include "station.h"

#include <cstdint>
#include <optional>

#include "config_file.h"
#include "encoding.h"
#include "programs.h"

namespace daq_check {

namespace {

// Only the top-level key `board` is accepted. Each [[board]] may hold only slot, model and label.
Station read_slots(const config::File& file) {
  Station slots;
  for (const auto& [key, node] : file.root()) {
    if (key.str() != "board") file.fail(node, "unknown key '" + std::string(key.str()) + "'");
  }
  const toml::node* boards_node = file.root().get("board");
  // A file with no board array gives an empty station, not an error.
  if (boards_node == nullptr) return slots;
  const toml::array* boards = boards_node->as_array();
  if (boards == nullptr) file.fail(*boards_node, "'board' is [[board]] tables");
  for (const toml::node& node : *boards) {
    const toml::table* t = node.as_table();
    if (t == nullptr) file.fail(node, "a [[board]] is a table");
    for (const auto& [key, value] : *t) {
      if (key.str() != "slot" && key.str() != "model" && key.str() != "label")
        file.fail(node, "unknown key '" + std::string(key.str()) + "' (slot, model, label)");
    }
    const std::optional<int64_t> slot = (*t)["slot"].value_exact<int64_t>();
    // value_exact takes only a TOML integer, so 3.0 or "3" is rejected like an out-of-range slot.
    if (!slot || *slot < 0 || *slot > 7) file.fail(node, "'slot' is a number from 0 to 7");
    // A repeated slot is an error, not an overwrite.
    if (slots.contains(static_cast<int>(*slot))) file.fail(node, "slot " + std::to_string(*slot) + " is named twice");
    StationSlot s;
    // model and label are optional, and an absent one stays empty. A model that is given must be
    // one that known_model accepts.
    if (t->contains("model")) {
      const std::optional<std::string> model = (*t)["model"].value<std::string>();
      if (!model || !known_model(*model)) file.fail(node, "'model' is a model the programs check, e.g. \"VX-424B\"");
      s.model = *model;
    }
    if (t->contains("label")) {
      const std::optional<std::string> label = (*t)["label"].value<std::string>();
      if (!label) file.fail(node, "'label' is a text");
      s.label = *label;
    }
    slots[static_cast<int>(*slot)] = s;
  }
  return slots;
}

}  // namespace

// The size limit is checked on the raw bytes before decoding, so an oversized file is refused
// before any conversion.
Station read_station_text(const std::string& name, std::string_view text) {
  if (text.size() > config::kMaxFileBytes) {
    throw config::Error(name + ": larger than " + std::to_string(config::kMaxFileBytes) + " bytes");
  }
  return read_slots(config::File::from_text(name, to_utf8(name, text)));
}

// The file is read only as a regular file, then goes through the same checks as text given
// directly.
Station read_station(const std::string& path) {
  return read_station_text(path, config::read_regular_file(path, "station file"));
}

}  // namespace daq_check
