// The station file, read before any program runs.
#include "station.h"

#include <toml++/toml.h>

#include <cstdint>
#include <optional>
#include <stdexcept>

#include "plan.h"

namespace daq_check {

Station read_station(const std::string& path) {
  Station slots;
  toml::table file;
  try {
    file = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    throw std::runtime_error(path + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
  }
  for (const auto& [key, node] : file) {
    if (key.str() != "board") throw std::runtime_error(path + ": unknown key '" + std::string(key.str()) + "'");
  }
  const toml::array* boards = file["board"].as_array();
  if (file.contains("board") && boards == nullptr) throw std::runtime_error(path + ": 'board' is [[board]] tables");
  if (boards == nullptr) return slots;
  for (const toml::node& node : *boards) {
    const toml::table* t = node.as_table();
    const int line = static_cast<int>(node.source().begin.line);
    const std::string where = path + ":" + std::to_string(line) + ": ";
    if (t == nullptr) throw std::runtime_error(where + "a [[board]] is a table");
    for (const auto& [key, value] : *t) {
      if (key.str() != "slot" && key.str() != "model" && key.str() != "label")
        throw std::runtime_error(where + "unknown key '" + std::string(key.str()) + "' (slot, model, label)");
    }
    const std::optional<int64_t> slot = (*t)["slot"].value<int64_t>();
    if (!slot || *slot < 0 || *slot > 7) throw std::runtime_error(where + "'slot' is a number from 0 to 7");
    if (slots.contains(static_cast<int>(*slot)))
      throw std::runtime_error(where + "slot " + std::to_string(*slot) + " is named twice");
    StationSlot s;
    if (t->contains("model")) {
      const std::optional<std::string> model = (*t)["model"].value<std::string>();
      if (!model || !known_model(*model))
        throw std::runtime_error(where + "'model' is a model the programs check, e.g. \"VX-424B\"");
      s.model = *model;
    }
    if (t->contains("label")) {
      const std::optional<std::string> label = (*t)["label"].value<std::string>();
      if (!label) throw std::runtime_error(where + "'label' is a text");
      s.label = *label;
    }
    slots[static_cast<int>(*slot)] = s;
  }
  return slots;
}

}  // namespace daq_check
