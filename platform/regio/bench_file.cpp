// The bench file: TOML written by hand. Every problem is one error naming the
// file and the line; nothing is defaulted silently.
#include <string>

#include "bench.h"
#include "config_file.h"

namespace regio {

// Looks through kModels in table order and returns the first row whose name equals the given one
// exactly; an unknown name gives nullptr, which read_board reports together with model_list().
const Model* find_model(std::string_view name) {
  for (const Model& m : kModels) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

namespace {

// Held as int64_t so that file.integer can take the whole int32 range as its bounds for the
// driver, start and stop results.
constexpr int64_t kInt32Min = INT32_MIN;
constexpr int64_t kInt32Max = INT32_MAX;
constexpr int64_t kMaxInterruptMs = 1'000'000'000'000;  // 31 years of board time

// The model names in table order, joined by ", ", for the unknown-model error.
std::string model_list() {
  std::string list;
  for (const Model& m : kModels) {
    if (!list.empty()) list += ", ";
    list += m.name;
  }
  return list;
}

// The models that take XB-300 expansion boards.
std::string expandable() {
  std::string list;
  for (const Model& m : kModels) {
    if (m.expansion_channels != 0) list += (list.empty() ? "" : ", ") + std::string(m.name);
  }
  return list;
}

// Exactly one form is accepted. 'value' becomes a one-element list marked forever. 'values'
// becomes the list as given. 'set'/'clear' leave the list empty, which makes stuck_bits() true.
ReadOverride read_override(const config::File& file, const toml::table& t, const Model& model) {
  file.only_keys(t, {"offset", "value", "values", "set", "clear", "after"});
  ReadOverride o;
  const auto offset = file.integer(t, "offset", 0, 0xFF);
  if (!offset) file.fail(t, "[[board.read]] needs 'offset'");
  o.offset = static_cast<uint8_t>(*offset);
  // A byte-wide model caps every value at 0xFF, so an override never gives more than the
  // register's width.
  const int64_t top = byte_wide(model) ? 0xFF : 0xFFFF;
  const auto value = file.integer(t, "value", 0, top);
  const auto values = file.integers(t, "values", 0, top);
  const auto set = file.integer(t, "set", 0, top);
  const auto clear = file.integer(t, "clear", 0, top);
  // 'set' and 'clear' count as one form, so the two may appear together.
  const int forms = (value ? 1 : 0) + (values ? 1 : 0) + (set || clear ? 1 : 0);
  if (forms > 1) {
    // Chooses the key that the error points at. With value and values it is "values". With value
    // and set it is "set". With values and clear alone it is "clear".
    const char* second = value && values ? "values" : set ? "set" : "clear";
    file.fail(*t.get(second), "only one of 'value', 'values' and 'set'/'clear'");
  }
  if (forms == 0) file.fail(t, "[[board.read]] needs 'value', 'values', 'set' or 'clear'");
  if (value) {
    o.forever = true;
    o.values.push_back(static_cast<uint16_t>(*value));
  } else if (values) {
    // An empty list is refused because it would leave values empty, and the board would then take
    // the rule for a set/clear rule with no bits.
    if (values->empty()) file.fail(*t.get("values"), "'values' is empty");
    for (int64_t v : *values) o.values.push_back(static_cast<uint16_t>(v));
  } else {
    o.set_bits = static_cast<uint16_t>(set.value_or(0));
    o.clear_bits = static_cast<uint16_t>(clear.value_or(0));
    // The board computes (value | set) & ~clear, so a bit named in both would quietly read 0; such
    // a rule is refused instead.
    if ((o.set_bits & o.clear_bits) != 0) file.fail(t, "a bit both in 'set' and in 'clear'");
  }
  // Without 'after', the override acts from the very first read of the register.
  o.after = static_cast<uint32_t>(file.integer(t, "after", 0, 0xFFFFFFFF).value_or(0));
  return o;
}

constexpr double kMaxMv = 20000;  // beyond the input range of +-10240 mV, to show clipping

// One [[board.input]]: a DC level, a sine with a harmonic and noise in mV, as
// in the unit file, and the channel's offset and gain error.
void read_input(const config::File& file, const toml::table& t, BoardSetup& board, std::vector<bool>& seen) {
  file.only_keys(t, {"ch", "dc", "sine", "noise", "noise_rms", "offset", "gain_error"});
  // The channel index runs from 0 to kMaxChannels - 1. inputs grows to the highest channel named
  // plus one, and the channels skipped in between keep a default Input.
  const auto ch = file.integer(t, "ch", 0, kMaxChannels - 1);
  if (!ch) file.fail(t, "[[board.input]] needs 'ch'");
  const size_t channel = static_cast<size_t>(*ch);
  // seen is built afresh for each board by read_data, so the same channel is refused twice on one
  // board but may appear on different boards.
  if (seen.size() <= channel) seen.resize(channel + 1);
  if (seen[channel]) file.fail(*t.get("ch"), "input " + std::to_string(channel) + " is set twice");
  seen[channel] = true;
  if (board.inputs.size() <= channel) board.inputs.resize(channel + 1);
  Input& in = board.inputs[channel];
  // Each key that is absent reads as 0.
  in.dc_mv = file.number(t, "dc", -kMaxMv, kMaxMv).value_or(0);
  in.noise_mv = file.number(t, "noise", 0, kMaxMv).value_or(0);
  in.noise_rms_mv = file.number(t, "noise_rms", 0, kMaxMv).value_or(0);
  in.offset_mv = file.number(t, "offset", -kMaxMv, kMaxMv).value_or(0);
  in.gain_error_pct = file.number(t, "gain_error", -50, 50).value_or(0);
  if (const toml::table* sine = file.table(t, "sine")) {
    file.only_keys(*sine, {"amplitude", "period_ms", "phase_deg", "harmonic", "harmonic_amplitude"});
    const auto amplitude = file.number(*sine, "amplitude", 0, kMaxMv);
    // The lower bound of 0.001 ms keeps the period above zero.
    const auto period = file.number(*sine, "period_ms", 0.001, 1e9);
    if (!amplitude) file.fail(*sine, "'sine' needs 'amplitude'");
    if (!period) file.fail(*sine, "'sine' needs 'period_ms'");
    in.sine_mv = *amplitude;
    in.period_ms = *period;
    in.phase_deg = file.number(*sine, "phase_deg", -360, 360).value_or(0);
    const auto harmonic = file.integer(*sine, "harmonic", 2, 10);
    const auto harmonic_mv = file.number(*sine, "harmonic_amplitude", 0, kMaxMv);
    // A harmonic needs both its number (2 to 10) and its amplitude, or neither of them.
    if (harmonic.has_value() != harmonic_mv.has_value()) {
      file.fail(*sine, "'harmonic' and 'harmonic_amplitude' go together");
    }
    in.harmonic = static_cast<int>(harmonic.value_or(0));
    in.harmonic_mv = harmonic_mv.value_or(0);
  }
}

// What the data register gives: 'data', or the inputs when the board has any.
void read_data(const config::File& file, const toml::table& t, BoardSetup& board) {
  const std::vector<const toml::table*> inputs = file.tables(t, "input");
  // With no 'data' key, the mode is Inputs when the board has any [[board.input]] and Pattern
  // otherwise.
  board.data = inputs.empty() ? Data::Pattern : Data::Inputs;
  if (const auto data = file.string(t, "data")) {
    if (*data == "pattern") {
      board.data = Data::Pattern;
    } else if (*data == "counting") {
      board.data = Data::Counting;
    } else if (*data == "inputs") {
      board.data = Data::Inputs;
    } else {
      file.fail(*t.get("data"), "unknown data '" + *data + "' (pattern, counting or inputs)");
    }
    // [[board.input]] tables next to any explicit data other than "inputs" are an error, reported
    // at the first input. data = "inputs" with no inputs is allowed.
    if (board.data != Data::Inputs && !inputs.empty()) {
      file.fail(*inputs.front(), "[[board.input]] with data = '" + *data + "'");
    }
  }
  std::vector<bool> seen;
  // The inputs are read after the mode is settled, so a wrong 'data' is reported before any input
  // problem.
  for (const toml::table* in : inputs) read_input(file, *in, board, seen);
}

// The row of a table (kFifoFaults, kDeadClocks) that a key's word names;
// nullptr when the key is not there. Any other word is an error that lists
// the table's words.
template <typename Row, size_t N>
const Row* word_row(const config::File& file, const toml::table& t, const char* key, const Row (&rows)[N]) {
  // An absent key gives nullptr. A word that matches no row lists every row's word. For
  // kDeadClocks the message is: 'dead_clock' is "base", "second" or "both".
  const auto word = file.string(t, key);
  if (!word) return nullptr;
  std::string words;
  for (size_t i = 0; i < N; ++i) {
    if (rows[i].word == *word) return &rows[i];
    words += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + ('"' + std::string(rows[i].word) + '"');
  }
  file.fail(*t.get(key), "'" + std::string(key) + "' is " + words);
}

// The self-test faults of a board: its clocks, its FIFO, its memory count.
void read_board_faults(const config::File& file, const toml::table& t, const Model& model, BoardSetup& board) {
  // 0 stands for the model's capacity in Board::reset. The lower bound of 2 keeps an explicit
  // value apart from that 0 and leaves half at least 1.
  board.fifo_samples = static_cast<uint32_t>(file.integer(t, "fifo_samples", 2, kMaxStoreSamples).value_or(0));
  board.clock_ppm = static_cast<int32_t>(file.integer(t, "clock_ppm", kMinClockPpm, kMaxClockPpm).value_or(0));
  if (const DeadClock* dead = word_row(file, t, "dead_clock", kDeadClocks)) board.dead_clocks = dead->clocks;
  if (const FifoFault* fifo = word_row(file, t, "fifo", kFifoFaults)) board.fifo = *fifo;
  // Only a model that has a memory count register may take 'memory_count'. Giving it sets
  // memory_count_fault along with the count.
  if (const auto count = file.integer(t, "memory_count", 0, 0xFFFFFFFF)) {
    if (model.memory_count == MemoryCount::None) {
      file.fail(*t.get("memory_count"), "the " + std::string(model.name) + " has no memory count register");
    }
    board.memory_count_fault = true;
    board.memory_count = static_cast<uint32_t>(*count);
  }
}

void read_board(const config::File& file, const toml::table& t, BenchSetup& bench) {
  // Any key outside this list is an error, so a misspelt key cannot be silently ignored.
  file.only_keys(t, {"slot", "model", "switch", "board_id", "start", "stop", "expansions", "read", "data", "input",
                     "fifo_samples", "clock_ppm", "dead_clock", "fifo", "memory_count"});
  const auto slot = file.integer(t, "slot", 0, kSlots - 1);
  if (!slot) file.fail(t, "[[board]] needs 'slot'");
  // The slot is bounded to 0 to kSlots - 1, so it indexes slots directly.
  BoardSetup& board = bench.slots[static_cast<size_t>(*slot)];
  // A slot counts as used once its model is set, which happens at the end of read_board.
  if (board.model != nullptr) {
    file.fail(*t.get("slot"), "slot " + std::to_string(*slot) + " is used twice");
  }
  const auto name = file.string(t, "model");
  if (!name) file.fail(t, "[[board]] needs 'model'");
  const Model* model = find_model(*name);
  if (model == nullptr) file.fail(*t.get("model"), "unknown model '" + *name + "' (models: " + model_list() + ")");
  const int64_t top = byte_wide(*model) ? 0xFF : 0xFFFF;
  if (const auto sw = file.integer(t, "switch", 0, top)) {
    // A negative switch_offset marks a model without a board number switch register.
    if (model->switch_offset < 0) {
      file.fail(*t.get("switch"), "the " + *name + " has no board number switch");
    }
    board.switch_value = static_cast<uint16_t>(*sw);
  }
  // Giving board_id at all turns on id_fault, even when the value matches the model's own ID.
  if (const auto id = file.integer(t, "board_id", 0, top)) {
    board.id_fault = true;
    board.board_id = static_cast<uint16_t>(*id);
  }
  board.start_result = static_cast<int32_t>(file.integer(t, "start", kInt32Min, kInt32Max).value_or(0));
  board.stop_result = static_cast<int32_t>(file.integer(t, "stop", kInt32Min, kInt32Max).value_or(0));
  // The range is 1 to 8. When the key is absent, BoardSetup's default of all eight applies.
  if (const auto n = file.integer(t, "expansions", 1, 8)) {
    if (model->expansion_channels == 0)
      file.fail(*t.get("expansions"), "'expansions' is for the " + expandable() + " only");
    board.expansions = static_cast<int>(*n);
  }
  for (const toml::table* r : file.tables(t, "read")) {
    ReadOverride o = read_override(file, *r, *model);
    // Board::reset keeps a single override index per offset in override_at, so a second rule for
    // the same offset is refused.
    for (const ReadOverride& earlier : board.reads) {
      if (earlier.offset == o.offset) file.fail(*r, "a second [[board.read]] of the same offset");
    }
    board.reads.push_back(std::move(o));
  }
  read_data(file, t, board);
  read_board_faults(file, t, *model, board);
  // Set last, which marks the slot as used for the duplicate check in any later [[board]].
  board.model = model;
}

BenchSetup read_bench(const config::File& file) {
  const toml::table& root = file.root();
  file.only_keys(root, {"driver", "clock", "board"});
  BenchSetup bench;
  if (const toml::table* driver = file.table(root, "driver")) {
    file.only_keys(*driver, {"open", "close", "access_ns"});
    // access_ns must be at least 1; without [driver] or the key it stays at kDefaultAccessNs.
    bench.access_ns =
        static_cast<uint64_t>(file.integer(*driver, "access_ns", 1, kMaxAccessNs).value_or(kDefaultAccessNs));
    bench.open_result = static_cast<int32_t>(file.integer(*driver, "open", kInt32Min, kInt32Max).value_or(0));
    bench.close_result = static_cast<int32_t>(file.integer(*driver, "close", kInt32Min, kInt32Max).value_or(0));
  }
  if (const toml::table* clock = file.table(root, "clock")) {
    file.only_keys(*clock, {"start_ms", "interrupt_ms"});
    bench.start_ms = static_cast<uint32_t>(file.integer(*clock, "start_ms", 0, 0xFFFFFFFF).value_or(0));
    // The lower bound is 1 because 0 means that no SIGINT comes.
    bench.interrupt_ms = static_cast<uint64_t>(file.integer(*clock, "interrupt_ms", 1, kMaxInterruptMs).value_or(0));
  }
  // Boards are read in file order, so a duplicate slot is reported at its second table.
  for (const toml::table* board : file.tables(root, "board")) read_board(file, *board, bench);
  return bench;
}

}  // namespace

BenchSetup read_bench_file(const std::string& path) { return read_bench(config::File(path, "bench file")); }

BenchSetup read_bench_text(std::string_view text, const std::string& name) {
  return read_bench(config::File::from_text(name, text));
}

}  // namespace regio
