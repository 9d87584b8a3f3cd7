/*
 * Builds each simulated library's Setup, either from a TOML unit file read through config::File or
 * from the family's default unit 0, checking every key and range as it loads. Gate holds the
 * library lock for one call and settles it before the call body runs. It refuses the call when the
 * library is not open, when the unit is missing or its number is duplicated, or when a fault entry
 * is armed for that call's count. open_driver must succeed before any gated call gets through, and
 * close_driver drops the whole setup. The shared calls and the noise generator use the state that
 * open_driver installs.
 */
#include "unit_sim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "config_file.h"

namespace units {

namespace {

// The calls a top-level fault entry may name; fault entries inside a unit are checked against the
// family's unit_calls instead.
constexpr Call kLibraryCalls[] = {Call::OpenDriver, Call::CloseDriver, Call::Get_Libver};

constexpr double kMaxMv = 20000;  // beyond the ±10240 mV range, to show clipping

// Gives the key's own node so that an error points at its line, or the enclosing table when the
// key is absent.
const toml::node& node_of(const toml::table& t, std::string_view key) {
  const toml::node* node = t.get(key);
  return node != nullptr ? *node : t;
}

int64_t required_integer(const config::File& f, const toml::table& t, std::string_view key, int64_t lo, int64_t hi) {
  const auto value = f.integer(t, key, lo, hi);
  if (!value) f.fail(t, "'" + std::string(key) + "' is missing");
  return *value;
}

// Joins call names for an error message, e.g. "OpenDriver, CloseDriver, Get_Libver".
std::string call_list(std::span<const Call> calls) {
  std::string list;
  for (Call c : calls) {
    if (!list.empty()) list += ", ";
    list += kCallNames[static_cast<size_t>(c)];
  }
  return list;
}

// 'from' defaults to 1 (the first call) and 'count' to 0 (for ever). Example: from = 3, count = 2
// arms calls 3 and 4, because Gate::count tests n - from < count: 0 < 2, 1 < 2, then 2 < 2 fails
// on call 5.
Fault load_fault(const config::File& f, const toml::table& t, std::span<const Call> calls, std::string_view where) {
  f.only_keys(t, {"call", "code", "from", "count"});
  const auto name = f.string(t, "call");
  if (!name) f.fail(t, "'call' is missing");
  const auto known =
      std::find_if(calls.begin(), calls.end(), [&](Call c) { return kCallNames[static_cast<size_t>(c)] == *name; });
  if (known == calls.end()) {
    f.fail(node_of(t, "call"),
           "'" + *name + "' is not a call of " + std::string(where) + " (" + call_list(calls) + ")");
  }
  Fault fault{};
  fault.call = *known;
  fault.code = static_cast<int32_t>(required_integer(f, t, "code", INT32_MIN, INT32_MAX));
  fault.from = static_cast<uint64_t>(f.integer(t, "from", 1, INT64_MAX).value_or(1));
  fault.count = static_cast<uint64_t>(f.integer(t, "count", 1, INT64_MAX).value_or(0));
  return fault;
}

// Channels are 0-based in the file (0 to 7), and a channel given twice is rejected through `seen`.
// A sine table is optional, but once present it needs both amplitude and period. The period's
// lower bound keeps it above zero.
void load_input(const config::File& f, const toml::table& t, Unit& unit, std::array<bool, kInputs>& seen) {
  f.only_keys(t, {"ch", "dc", "sine", "noise"});
  const auto ch = static_cast<size_t>(required_integer(f, t, "ch", 0, kInputs - 1));
  if (seen[ch]) f.fail(node_of(t, "ch"), "input " + std::to_string(ch) + " is set twice");
  seen[ch] = true;
  Input& in = unit.inputs[ch];
  in.dc_mv = f.number(t, "dc", -kMaxMv, kMaxMv).value_or(0);
  in.noise_mv = f.number(t, "noise", 0, kMaxMv).value_or(0);
  if (const toml::table* sine = f.table(t, "sine")) {
    f.only_keys(*sine, {"amplitude", "period_ms", "phase_deg"});
    const auto amplitude = f.number(*sine, "amplitude", 0, kMaxMv);
    const auto period = f.number(*sine, "period_ms", 0.001, 1e9);
    if (!amplitude) f.fail(*sine, "'amplitude' is missing");
    if (!period) f.fail(*sine, "'period_ms' is missing");
    in.sine_mv = *amplitude;
    in.period_ms = *period;
    in.phase_deg = f.number(*sine, "phase_deg", -360, 360).value_or(0);
  }
}

void load_output(const config::File& f, const toml::table& t, Unit& unit, std::array<bool, kOutputs>& seen) {
  f.only_keys(t, {"ch", "code"});
  const auto ch = static_cast<size_t>(required_integer(f, t, "ch", 0, kOutputs - 1));
  if (seen[ch]) f.fail(node_of(t, "ch"), "output " + std::to_string(ch) + " is set twice");
  seen[ch] = true;
  // 0x8000 ... 0xFFFF stand for their 16 bits, as in offset binary.
  const auto code = required_integer(f, t, "code", INT16_MIN, UINT16_MAX);
  // Casting through uint16_t keeps the 16 bits: 65535 is stored as -1 and 32768 as -32768.
  unit.outputs[ch] = static_cast<int16_t>(static_cast<uint16_t>(code));
}

// Which keys are allowed depends on the family. A family with inputs (QAI8) takes speed, average
// and input tables, and one without takes output tables. Missing speed and average default to 1,
// the same as Unit's own defaults.
Unit load_unit(const config::File& f, const toml::table& t, const Family& family) {
  if (family.inputs > 0) {
    f.only_keys(t, {"rotsw", "firmware", "din", "dout", "code", "speed", "average", "input", "fault"});
  } else {
    f.only_keys(t, {"rotsw", "firmware", "din", "dout", "code", "output", "fault"});
  }
  Unit unit;
  unit.rotsw = static_cast<int32_t>(required_integer(f, t, "rotsw", 0, 15));
  unit.firmware = f.string(t, "firmware").value_or(family.firmware);
  unit.din = static_cast<int32_t>(f.integer(t, "din", 0, 1).value_or(0));
  unit.dout = static_cast<int32_t>(f.integer(t, "dout", 0, 1).value_or(0));
  unit.code = static_cast<int32_t>(f.integer(t, "code", 0, 1).value_or(0));
  unit.speed = static_cast<int32_t>(f.integer(t, "speed", 0, 9).value_or(1));
  unit.average = static_cast<int32_t>(f.integer(t, "average", 1, 256).value_or(1));
  std::array<bool, kInputs> inputs_seen{};
  for (const toml::table* in : f.tables(t, "input")) load_input(f, *in, unit, inputs_seen);
  std::array<bool, kOutputs> outputs_seen{};
  for (const toml::table* out : f.tables(t, "output")) load_output(f, *out, unit, outputs_seen);
  for (const toml::table* fault : f.tables(t, "fault")) {
    unit.faults.push_back(load_fault(f, *fault, family.unit_calls, "a unit"));
  }
  return unit;
}

// Compares every pair, so both units that share a number are flagged; Gate then answers either one
// with kDuplicate.
void mark_duplicates(std::vector<Unit>& list) {
  for (Unit& a : list) {
    for (const Unit& b : list) a.duplicated = a.duplicated || (&a != &b && a.rotsw == b.rotsw);
  }
}

}  // namespace

// A frozen clock moves only by reads: with start_ms 100 and step_ms 0.5, it reads 102 after 4 A/D
// reads. Otherwise the time is start_ms plus the steady-clock time since OpenDriver.
double Clock::now_ms() const {
  if (frozen) return start_ms + step_ms * static_cast<double>(reads);
  const auto since = std::chrono::steady_clock::now() - opened;
  return start_ms + std::chrono::duration<double, std::milli>(since).count();
}

// The firmware is set before default_unit runs, so the family's hook sees it and may replace it;
// rotsw stays 0.
Setup default_setup(const Family& family) {
  Setup setup;
  setup.version = family.version;
  Unit unit;
  unit.firmware = family.firmware;
  family.default_unit(unit);
  setup.units.push_back(unit);
  return setup;
}

namespace {

Setup load_units(const config::File& f, const Family& family) {
  const toml::table& root = f.root();
  f.only_keys(root, {"library", "clock", "unit", "fault"});
  Setup setup;
  setup.version = family.version;
  if (const toml::table* lib = f.table(root, "library")) {
    f.only_keys(*lib, {"version", "noise_seed"});
    setup.version = f.string(*lib, "version").value_or(family.version);
    // A missing seed gives 1, the same as Setup's default, so a file without [library] gives the
    // same noise.
    setup.noise_seed = static_cast<uint64_t>(f.integer(*lib, "noise_seed", 0, INT64_MAX).value_or(1));
  }
  if (const toml::table* clock = f.table(root, "clock")) {
    f.only_keys(*clock, {"frozen", "start_ms", "step_ms"});
    setup.clock.frozen = f.boolean(*clock, "frozen").value_or(false);
    setup.clock.start_ms = f.number(*clock, "start_ms", 0, 1e12).value_or(0);
    setup.clock.step_ms = f.number(*clock, "step_ms", 0, 1e9).value_or(0);
    // Checked with contains because f.number falls back to 0 when the key is absent; a step on a
    // running clock would be ignored, so it is rejected.
    if (!setup.clock.frozen && clock->contains("step_ms")) {
      f.fail(node_of(*clock, "step_ms"), "'step_ms' needs 'frozen = true'");
    }
  }
  for (const toml::table* unit : f.tables(root, "unit")) {
    setup.units.push_back(load_unit(f, *unit, family));
  }
  for (const toml::table* fault : f.tables(root, "fault")) {
    setup.faults.push_back(load_fault(f, *fault, kLibraryCalls, "the library"));
  }
  // Run only after every unit is loaded, so a duplicate is caught whichever unit comes first.
  mark_duplicates(setup.units);
  return setup;
}

}  // namespace

Setup load_unit_file(const std::string& path, const Family& family) {
  return load_units(config::File(path, "unit file"), family);
}

Setup load_unit_text(std::string_view text, const std::string& name, const Family& family) {
  return load_units(config::File::from_text(name, text), family);
}

// Library calls have no unit; once the library is open, they are counted against the file's
// top-level faults.
Gate::Gate(Library& lib, Call call) : hold_(lib.lock) {
  if (!lib.open) {
    refused_ = true;
    code_ = kNotOpen;
    return;
  }
  count(lib.setup.faults, lib.calls, call);
}

// The code is narrowed step by step, so each early return leaves its own answer: kNotOpen, then
// kNoUnit, then kDuplicate. Calls that fail these checks are not counted, so only accepted calls
// move the counters that faults look at.
Gate::Gate(Library& lib, Call call, int32_t rotsw) : hold_(lib.lock) {
  refused_ = true;
  code_ = kNotOpen;
  if (!lib.open) return;
  code_ = kNoUnit;
  for (Unit& u : lib.setup.units) {
    if (u.rotsw == rotsw) unit_ = &u;
  }
  if (unit_ == nullptr) return;
  code_ = kDuplicate;
  if (unit_->duplicated) return;
  refused_ = false;
  code_ = 0;
  count(unit_->faults, unit_->calls, call);
}

// The counter is incremented before matching, so n is 1-based. The first armed fault in file order
// gives the code.
void Gate::count(const std::vector<Fault>& faults, Counters& calls, Call call) {
  const uint64_t n = ++calls[static_cast<size_t>(call)];
  for (const Fault& f : faults) {
    const bool armed = f.call == call && n >= f.from && (f.count == 0 || n - f.from < f.count);
    if (armed) {
      refused_ = true;
      code_ = f.code;
      return;
    }
  }
}

// Takes the lock directly rather than through a Gate, which would refuse the call while the
// library is closed. An unset or empty variable gives the default setup. A file error is printed
// under the family name and gives kBadUnitFile, with the library left closed.
int32_t open_driver(Library& lib) {
  Hold hold(lib.lock);
  if (lib.open) return 0;
  const char* env = std::getenv(lib.family.env);
  const std::string path = env != nullptr ? env : "";
  Setup setup;
  if (path.empty()) {
    setup = default_setup(lib.family);
  } else {
    try {
      setup = load_unit_file(path, lib.family);
    } catch (const config::Error& e) {
      std::fprintf(stderr, "%s: %s\n", lib.family.name, e.what());
      return kBadUnitFile;
    }
  }
  // OpenDriver faults count the opens with one and the same unit file.
  if (path != lib.open_path) {
    lib.open_path = path;
    lib.opens = 0;
  }
  ++lib.opens;
  for (const Fault& f : setup.faults) {
    const bool armed =
        f.call == Call::OpenDriver && lib.opens >= f.from && (f.count == 0 || lib.opens - f.from < f.count);
    // A fault answers before the setup is installed, so the library stays closed and any earlier
    // setup stays as it was.
    if (armed) return f.code;
  }
  lib.setup = std::move(setup);
  // Time starts here, after a successful open, so the signals begin at start_ms at this moment.
  lib.setup.clock.opened = std::chrono::steady_clock::now();
  // Reseeding at each open makes the noise sequence repeat from one open to the next.
  lib.noise = lib.setup.noise_seed;
  lib.calls = {};
  lib.open = true;
  return 0;
}

// Going through a Gate lets CloseDriver faults answer and gives kNotOpen on a closed library.
// Clearing the setup also drops the units' own call counters.
int32_t close_driver(Library& lib) {
  Gate gate(lib, Call::CloseDriver);
  if (gate.refused()) return gate.code();
  lib.open = false;
  lib.setup = Setup{};
  return 0;
}

int32_t copy_text(const std::string& text, char* buffer, int32_t len) {
  if (buffer == nullptr || len <= 0) return kBadParameter;
  const size_t room = static_cast<size_t>(len);
  // With "1.02" and len 3, only "1.0" is copied, without a NUL; with len 10, the 5 bytes including
  // the NUL are copied.
  const size_t n = std::min(text.size() + 1, room);  // the NUL only when it fits
  std::memcpy(buffer, text.c_str(), n);
  return 0;
}

int32_t get_libver(Library& lib, char* text, int32_t len) {
  Gate gate(lib, Call::Get_Libver);
  if (gate.refused()) return gate.code();
  return copy_text(lib.setup.version, text, len);
}

int32_t get_firmver(Library& lib, int32_t rotsw, char* text, int32_t len) {
  Gate gate(lib, Call::Get_Firmver, rotsw);
  if (gate.refused()) return gate.code();
  return copy_text(gate.unit().firmware, text, len);
}

int32_t get_din(Library& lib, int32_t rotsw) {
  Gate gate(lib, Call::Get_Din, rotsw);
  // Success gives din, 0 or 1, and a refusal gives a negative code, so callers can tell them
  // apart.
  return gate.refused() ? gate.code() : gate.unit().din;
}

int32_t get_doutmon(Library& lib, int32_t rotsw) {
  Gate gate(lib, Call::Get_DoutMon, rotsw);
  return gate.refused() ? gate.code() : gate.unit().dout;
}

int32_t set_dout(Library& lib, int32_t rotsw, int32_t state) {
  Gate gate(lib, Call::Set_Dout, rotsw);
  if (gate.refused()) return gate.code();
  // The state is checked only after the Gate, so an armed fault answers even a call whose argument
  // is bad.
  if (state != 0 && state != 1) return kBadParameter;
  gate.unit().dout = state;
  return 0;
}

int32_t set_code(Library& lib, Call call, int32_t rotsw, int32_t code) {
  Gate gate(lib, call, rotsw);
  if (gate.refused()) return gate.code();
  if (code != 0 && code != 1) return kBadParameter;
  gate.unit().code = code;
  return 0;
}

// Advances the caller's state in place; each call gives the next value of one reproducible
// sequence.
double uniform_noise(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  // Example: if z >> 11 equals 2^52, the result is 2^52 × 2^-52 - 1 = 0.
  return static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;  // 53 bits -> [-1, 1)
}

}  // namespace units
