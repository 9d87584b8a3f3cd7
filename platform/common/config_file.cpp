#include "config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>

namespace config {

namespace {

// The problem stays on one line: a control character in it (the TOML
// reader's "saw 't<newline>'", a key or model name written with "\n") is
// shown escaped.
std::string located(const std::string& path, uint32_t line, std::string_view problem) {
  std::ostringstream text;
  text << path << ':' << line << ": ";
  for (const char c : problem) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      text << "\\n";
    } else if (c == '\r') {
      text << "\\r";
    } else if (c == '\t') {
      text << "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      text << "\\x" << kHex[byte >> 4] << kHex[byte & 0xF];
    } else {
      text << c;
    }
  }
  return text.str();
}

std::string range_text(int64_t lo, int64_t hi) {
  std::ostringstream text;
  text << lo << " to " << hi;
  return text.str();
}

// ---- depth of nesting, before the TOML reader -------------------------------

// One pass over the text as TOML would read it, only as far as nesting goes:
// a table header sets the level of the keys that follow, a dotted key adds
// one level a part, an array or inline table value one level, and its
// elements (or keys) one more. Strings and comments are skipped. Malformed
// text is not judged here: the TOML reader reports it afterwards.
class DepthScan {
 public:
  explicit DepthScan(std::string_view text) : text_(text) {}

  std::optional<DepthProblem> run() {
    while (pos_ < text_.size() && !problem_) step();
    return problem_;
  }

 private:
  enum class Mode { LineStart, Header, Key, Value, AfterValue };
  struct Open {
    char kind;  // '[' or '{'
    int level;
  };

  void step() {
    const char c = text_[pos_++];
    if (c == '\n') return line_end();
    if (c == '#' && mode_ != Mode::Header) return skip_comment();
    switch (mode_) {
      case Mode::LineStart:
        if (c == '[') {
          mode_ = Mode::Header;
          key_base_ = 0;
          parts_ = 0;
          if (pos_ < text_.size() && text_[pos_] == '[') ++pos_;
        } else if (!is_blank(c)) {
          start_key(table_level_);
          key_char(c);
        }
        return;
      case Mode::Header:
        if (c == ']') {
          table_level_ = parts_;
          mode_ = Mode::AfterValue;
          if (pos_ < text_.size() && text_[pos_] == ']') ++pos_;
        } else {
          key_char(c);
        }
        return;
      case Mode::Key:
        if (c == '=') {
          mode_ = Mode::Value;
          value_level_ = key_base_ + parts_;
        } else if (c == '}') {
          close('{');
        } else {
          key_char(c);
        }
        return;
      case Mode::Value:
      case Mode::AfterValue: value_char(c); return;
    }
  }

  static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

  void start_key(int base) {
    mode_ = Mode::Key;
    key_base_ = base;
    parts_ = 0;
  }

  // A character of a key or a table header: quoted parts, dots, blanks.
  void key_char(char c) {
    if (c == '"' || c == '\'') {
      skip_string(c);
    } else if (c == '.') {
      ++parts_;
    } else if (is_blank(c) || c == ',') {
      return;
    }
    if (parts_ == 0) parts_ = 1;
    deeper_than_allowed(key_base_ + parts_);
  }

  void value_char(char c) {
    if (c == '"' || c == '\'') {
      skip_string(c);
    } else if (c == '[' || c == '{') {
      if (mode_ == Mode::AfterValue && open_count_ == 0) return;  // not TOML; the reader says so
      // Every open container is a level deeper than the one around it, but
      // malformed text ("{ = {") may not be: then the count itself is bounded.
      if (deeper_than_allowed(open_count_ == opens_.size() ? kMaxDepth + 1 : value_level_)) return;
      opens_[open_count_++] = Open{c, value_level_};
      if (c == '{') {
        start_key(value_level_);
      } else {
        value_level_ += 1;
      }
    } else if (c == ']' || c == '}') {
      close(c == ']' ? '[' : '{');
    } else if (c == ',' && open_count_ > 0) {
      const Open& top = opens_[open_count_ - 1];
      if (top.kind == '{') {
        start_key(top.level);
      } else {
        value_level_ = top.level + 1;
      }
    }
  }

  void close(char kind) {
    if (open_count_ == 0 || opens_[open_count_ - 1].kind != kind) return;  // not TOML
    --open_count_;
    mode_ = Mode::AfterValue;
    if (open_count_ > 0 && opens_[open_count_ - 1].kind == '[') {
      mode_ = Mode::Value;
      value_level_ = opens_[open_count_ - 1].level + 1;
    }
  }

  void line_end() {
    ++line_;
    if (open_count_ == 0) mode_ = Mode::LineStart;
  }

  void skip_comment() {
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
  }

  // From just behind the opening quote to just behind the closing one; a
  // line end ends a one-line string (the reader reports it).
  void skip_string(char quote) {
    const bool multi_line = text_.substr(pos_, 2) == std::string_view(quote == '"' ? "\"\"" : "''");
    if (multi_line) pos_ += 2;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '\\' && quote == '"') {
        if (pos_ < text_.size() && text_[pos_] == '\n') ++line_;
        ++pos_;
      } else if (c == '\n') {
        ++line_;
        if (!multi_line) {
          line_end_in_string();
          return;
        }
      } else if (c == quote &&
                 (!multi_line || text_.substr(pos_, 2) == std::string_view(quote == '"' ? "\"\"" : "''"))) {
        if (multi_line) pos_ += 2;
        return;
      }
    }
  }

  // The line end closed a one-line string that the reader will refuse; the
  // scan goes on at the next line.
  void line_end_in_string() {
    if (open_count_ == 0) mode_ = Mode::LineStart;
  }

  bool deeper_than_allowed(int level) {
    if (level <= kMaxDepth) return false;
    problem_ = DepthProblem{line_, "nested deeper than " + std::to_string(kMaxDepth) +
                                       " levels (tables, dotted keys, arrays and inline tables together)"};
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  uint32_t line_ = 1;
  Mode mode_ = Mode::LineStart;
  int table_level_ = 0;
  int key_base_ = 0;
  int parts_ = 0;
  int value_level_ = 0;
  std::array<Open, kMaxDepth + 1> opens_{};
  size_t open_count_ = 0;
  std::optional<DepthProblem> problem_;
};

// Edit distance (insertions, deletions, substitutions), for short names.
size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string name_list(std::initializer_list<std::string_view> names) {
  std::string list;
  for (std::string_view name : names) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

}  // namespace

std::optional<DepthProblem> check_depth(std::string_view text) { return DepthScan(text).run(); }

std::string_view nearest_name(std::string_view name, std::initializer_list<std::string_view> known) {
  std::string_view best;
  size_t best_distance = SIZE_MAX;
  for (std::string_view candidate : known) {
    const size_t d = edit_distance(name.substr(0, 64), candidate);
    if (d < best_distance) {
      best = candidate;
      best_distance = d;
    }
  }
  // A slip of the pen: one edit in a short name, two in a longer one, or a
  // name cut short ('period' for 'period_ms').
  const size_t allowed = name.size() <= 4 ? 1 : 2;
  if (best_distance <= allowed) return best;
  for (std::string_view candidate : known) {
    if (name.size() >= 3 && (candidate.starts_with(name) || name.starts_with(candidate))) return candidate;
  }
  return {};
}

std::string read_regular_file(const std::string& path, std::string_view kind) {
  auto unreadable = [&](std::string_view reason) {
    return Error(path + ": cannot read the " + std::string(kind) + " (" + std::string(reason) + ")");
  };
  // The kind of file is checked on the open descriptor, not on the path
  // beforehand, and a named pipe must not block the open itself. Windows
  // reads the bytes as they are (no line-end translation).
#ifdef _WIN32
  const int fd = ::open(path.c_str(), O_RDONLY | O_BINARY);
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
#endif
  if (fd < 0) {
    const int error = errno;
#ifdef _WIN32
    // Windows refuses to open a folder as a file at all
    struct stat folder {};
    if (error == EACCES && ::stat(path.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)) {
      throw unreadable(std::strerror(EISDIR));
    }
#endif
    throw unreadable(std::strerror(error));
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw unreadable(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) throw unreadable(std::strerror(EISDIR));
  if (!S_ISREG(info.st_mode)) throw unreadable("Not a regular file");
  const std::string too_large = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
  if (static_cast<uint64_t>(info.st_size) > kMaxFileBytes) throw unreadable(too_large);
  std::string text;
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      text.append(chunk, static_cast<size_t>(n));
      if (text.size() > kMaxFileBytes) throw unreadable(too_large);  // it grew while read
    } else if (n == 0) {
      return text;
    } else if (errno != EINTR) {
      throw unreadable(std::strerror(errno));
    }
  }
}

File::File(std::string path, std::string_view kind) : File(FromText{}, path, read_regular_file(path, kind)) {}

File File::from_text(std::string name, std::string_view text) { return File(FromText{}, std::move(name), text); }

File::File(FromText, std::string path, std::string_view text) : path_(std::move(path)) {
  if (text.size() > kMaxFileBytes) {
    throw Error(path_ + ": larger than " + std::to_string(kMaxFileBytes) + " bytes");
  }
  if (const auto deep = check_depth(text)) throw Error(located(path_, deep->line, deep->problem));
  try {
    root_ = toml::parse(text, path_);
  } catch (const toml::parse_error& e) {
    throw Error(located(path_, e.source().begin.line, e.description()));
  }
}

void File::fail(const toml::node& at, std::string_view problem) const {
  throw Error(located(path_, at.source().begin.line, problem));
}

void File::only_keys(const toml::table& t, std::initializer_list<std::string_view> allowed) const {
  for (const auto& [key, value] : t) {
    bool known = false;
    for (std::string_view name : allowed) known = known || key.str() == name;
    if (!known) {
      std::string problem = "unknown key '" + std::string(key.str()) + "'";
      const std::string_view near = nearest_name(key.str(), allowed);
      problem +=
          near.empty() ? " (keys here: " + name_list(allowed) + ")" : " (did you mean '" + std::string(near) + "'?)";
      throw Error(located(path_, key.source().begin.line, problem));
    }
  }
}

std::optional<int64_t> File::integer(const toml::table& t, std::string_view key, int64_t lo, int64_t hi) const {
  const toml::node* node = t.get(key);
  if (node == nullptr) return std::nullopt;
  // The type first: a float is never converted to an integer here.
  if (!node->is_integer()) fail(*node, "'" + std::string(key) + "' must be an integer");
  const int64_t value = node->as_integer()->get();
  if (value < lo || value > hi) {
    fail(*node, "'" + std::string(key) + "' is out of range (" + range_text(lo, hi) + ")");
  }
  return value;
}

std::optional<double> File::number(const toml::table& t, std::string_view key, double lo, double hi) const {
  const toml::node* node = t.get(key);
  if (node == nullptr) return std::nullopt;
  if (!node->is_number()) fail(*node, "'" + std::string(key) + "' must be a number");
  // An integer is taken as it is written, and judged before it becomes a
  // double (one beyond 2^53 has no exact double, and the reader gives none).
  const double value =
      node->is_integer() ? static_cast<double>(node->as_integer()->get()) : node->as_floating_point()->get();
  if (!(value >= lo && value <= hi)) {  // also refuses nan
    std::ostringstream range;
    range << lo << " to " << hi;
    fail(*node, "'" + std::string(key) + "' is out of range (" + range.str() + ")");
  }
  return value;
}

std::optional<bool> File::boolean(const toml::table& t, std::string_view key) const {
  const toml::node* node = t.get(key);
  if (node == nullptr) return std::nullopt;
  if (!node->is_boolean()) fail(*node, "'" + std::string(key) + "' must be true or false");
  return node->as_boolean()->get();
}

std::optional<std::string> File::string(const toml::table& t, std::string_view key) const {
  const toml::node* node = t.get(key);
  if (node == nullptr) return std::nullopt;
  if (!node->is_string()) fail(*node, "'" + std::string(key) + "' must be a string");
  return node->as_string()->get();
}

std::optional<std::vector<int64_t>> File::integers(const toml::table& t, std::string_view key, int64_t lo,
                                                   int64_t hi) const {
  const toml::node* node = t.get(key);
  if (node == nullptr) return std::nullopt;
  const toml::array* list = node->as_array();
  if (list == nullptr) fail(*node, "'" + std::string(key) + "' must be a list of integers");
  std::vector<int64_t> values;
  for (const toml::node& item : *list) {
    if (!item.is_integer()) fail(item, "'" + std::string(key) + "' must hold integers only");
    const int64_t value = item.as_integer()->get();
    if (value < lo || value > hi) {
      fail(item, "a value of '" + std::string(key) + "' is out of range (" + range_text(lo, hi) + ")");
    }
    values.push_back(value);
  }
  return values;
}

std::vector<const toml::table*> File::tables(const toml::table& t, std::string_view key) const {
  std::vector<const toml::table*> found;
  const toml::node* node = t.get(key);
  if (node == nullptr) return found;
  const toml::array* list = node->as_array();
  if (list == nullptr || !list->is_array_of_tables()) {
    fail(*node, "'" + std::string(key) + "' must be written as [[" + std::string(key) + "]]");
  }
  for (const toml::node& item : *list) found.push_back(item.as_table());
  return found;
}

const toml::table* File::table(const toml::table& t, std::string_view key) const {
  const toml::node* node = t.get(key);
  if (node == nullptr) return nullptr;
  if (!node->is_table()) fail(*node, "'" + std::string(key) + "' must be a table [" + std::string(key) + "]");
  return node->as_table();
}

}  // namespace config
