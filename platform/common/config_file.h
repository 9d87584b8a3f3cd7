// Reading of the hand-written TOML files of the simulated bench and units.
//
// Every problem is one Error whose text is "<file>:<line>: <problem>", or
// "<file>: cannot read the <kind> (<reason>)" for a file that cannot be read,
// so a library can print it as one line on stderr and fail its open call.
// Nothing falls back silently: an unknown key is an error (naming the nearest
// known key), and so is a value of the wrong type or out of its range.
//
// Before the TOML reader sees a file, it is held to what any real bench or
// unit file stays far inside: at most kMaxFileBytes bytes, and at most
// kMaxDepth levels of tables, dotted keys, arrays and inline tables together
// (a [[board.input]] with sine = { ... } is 3). The TOML reader recurses once
// per level, so a file nested thousands of levels deep would overflow the
// stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

namespace config {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr size_t kMaxFileBytes = 1 << 20;
inline constexpr int kMaxDepth = 16;

// Where `text` goes beyond kMaxDepth: the line and the problem; nullopt when
// it stays within. Strings and comments do not count. Linear in the text,
// and without recursion.
struct DepthProblem {
  uint32_t line;
  std::string problem;
};
std::optional<DepthProblem> check_depth(std::string_view text);

// The known name nearest to `name` by edit distance, when it is near enough
// to be a slip of the pen; empty otherwise.
std::string_view nearest_name(std::string_view name, std::initializer_list<std::string_view> known);

// The whole text of a regular file. A path that is missing, unreadable, a
// directory, a named pipe, a device or anything else but a regular file
// throws Error "<path>: cannot read the <kind> (<reason>)"; `kind` names the
// file for the user ("bench file"). So does a file of more than
// kMaxFileBytes, which is not read past that.
std::string read_regular_file(const std::string& path, std::string_view kind);

class File {
 public:
  // Reads and parses the file; throws Error when it cannot be read (see
  // read_regular_file) or is not TOML.
  File(std::string path, std::string_view kind);
  // Parses `text` as the file `name` (for the fuzz targets); throws Error
  // when it is not TOML, or larger or deeper than the limits above.
  static File from_text(std::string name, std::string_view text);

  const toml::table& root() const { return root_; }
  const std::string& path() const { return path_; }

  // Throws Error at the line of `at`.
  [[noreturn]] void fail(const toml::node& at, std::string_view problem) const;

  // Throws Error naming the first key of `t` that is not in `allowed`, and
  // the allowed key nearest to it.
  void only_keys(const toml::table& t, std::initializer_list<std::string_view> allowed) const;

  // An integer in [lo, hi]; nullopt when the key is absent. A float is the
  // wrong type, whatever its value (it is never converted).
  std::optional<int64_t> integer(const toml::table& t, std::string_view key, int64_t lo, int64_t hi) const;
  // A number (integer or float) in [lo, hi]; nullopt when the key is absent.
  // An integer is checked against the range before it becomes a double.
  std::optional<double> number(const toml::table& t, std::string_view key, double lo, double hi) const;
  // A boolean; nullopt when the key is absent.
  std::optional<bool> boolean(const toml::table& t, std::string_view key) const;
  // A string; nullopt when the key is absent.
  std::optional<std::string> string(const toml::table& t, std::string_view key) const;
  // A list of integers, each in [lo, hi]; nullopt when the key is absent.
  std::optional<std::vector<int64_t>> integers(const toml::table& t, std::string_view key, int64_t lo,
                                               int64_t hi) const;
  // The tables of an array of tables (`[[key]]`); empty when absent.
  std::vector<const toml::table*> tables(const toml::table& t, std::string_view key) const;
  // A sub-table (`[key]`); nullptr when absent.
  const toml::table* table(const toml::table& t, std::string_view key) const;

 private:
  struct FromText {};
  File(FromText, std::string path, std::string_view text);

  std::string path_;
  toml::table root_;
};

}  // namespace config
