/*
 * Parses the output of the board test programs, line by line, into a Report: boards, each with its
 * checks and its byte range in the output, plus problems that keep boards from being judged.
 * Reader walks the lines once. Headings open boards, and other lines are matched against the
 * programs' Japanese phrases. A little state carries over to the next line: a clock result, an
 * expected value, or which memory count to expect. finish then settles what is still pending, and
 * the free functions turn a Report into codes, name where output stopped, and look up board sizes.
 */
#include "verdict.h"

#include <string>

namespace verdict {

namespace {

// English names of the check labels the programs print.
struct Name {
  std::string_view label;
  std::string_view english;
};
// Labels are matched exactly after trailing dots are trimmed. A label not listed here is named
// "check 'LABEL'" by english.
constexpr Name kNames[] = {
    {"リセット時のステータス", "status at reset"},
    {"マニュアル・サンプリング後のステータス", "status after manual sampling"},
    {"データ読み取り後のステータス", "status after data read"},
    {"ステータス", "status between clock runs"},
    {"サンプリング後のステータス", "status after full sampling"},
    {"フラグ・クリア後のステータス", "status after flag clear"},
    {"トリガ禁止後のステータス", "status after trigger disable"},
    {"サンプリングスタート時のステータス", "status at sampling start"},
    {"サンプリング終了時のステータス", "status at sampling end"},
    {"終了フラグクリア時のステータス", "status after end-flag clear"},
    {"ＦＩＦＯクリア時のステータス", "status after FIFO clear"},
    {"１０ＭＨｚ", "clock 10 MHz"},
    {"８．１９２ＭＨｚ", "clock 8.192 MHz"},
    {"４０ＭＨｚ", "clock 40 MHz"},
    {"３２．７６８ＭＨｚ", "clock 32.768 MHz"},
};

std::string english(std::string_view label) {
  for (const Name& n : kNames) {
    if (n.label == label) return std::string(n.english);
  }
  return "check '" + std::string(label) + "'";
}

// The DX-510's status tests print no expected value; these are its table.
struct DxStatus {
  std::string_view label;
  std::string_view expected;
};
// Used only while the last board heading was dx510diag's. A next line that gives an expected value
// still replaces the entry from this table.
constexpr DxStatus kDxStatus[] = {
    {"リセット時のステータス", "06"},         {"サンプリングスタート時のステータス", "47"},
    {"サンプリング終了時のステータス", "c7"}, {"終了フラグクリア時のステータス", "07"},
    {"ＦＩＦＯクリア時のステータス", "06"},
};

// The board memory of the HM models, in words.
struct Memory {
  std::string_view model;
  long long words;
};
// From the models column of console/programs.txt (HM-232:8M).
constexpr Memory kMemory[] = {
#include "board_memory.inc"
};

// The full-width dot that the programs print as a progress mark; it is three bytes in UTF-8.
constexpr std::string_view kDot = "．";
constexpr std::string_view kNormal = "正常です。";
constexpr std::string_view kAbnormal = "異常です。";
constexpr std::string_view kMemoryText = "現在のメモリ内データは ";

// The prefix is consumed only when all of it is there; otherwise s is unchanged, so failed tries
// can be chained.
bool take(std::string_view& s, std::string_view prefix) {
  if (!s.starts_with(prefix)) return false;
  s.remove_prefix(prefix.size());
  return true;
}

// A number as printf wrote it: an optional minus and decimal or lower-case
// hexadecimal digits; empty when there is none.
std::string_view take_number(std::string_view& s, bool hex) {
  // With hex set, both cases of a to f count as digits. For example, "a5H)" yields "a5" and leaves
  // "H)". A lone "-" or no digit yields empty and leaves s as it was.
  size_t n = 0;
  if (n < s.size() && s[n] == '-') ++n;
  while (n < s.size() &&
         ((s[n] >= '0' && s[n] <= '9') || (hex && s[n] >= 'a' && s[n] <= 'f') || (hex && s[n] >= 'A' && s[n] <= 'F')))
    ++n;
  if (n == 0 || (n == 1 && s[0] == '-')) return {};
  const std::string_view number = s.substr(0, n);
  s.remove_prefix(n);
  return number;
}

// "(" number closing ")" as in "(11)", "(=16H)" or "(a5H)"; empty when the
// text does not have that form.
std::string_view take_bracketed(std::string_view& s, std::string_view open, std::string_view close, bool hex) {
  // Works on a copy, so s moves only when the whole form matched. With hex set, an optional "="
  // after the opening bracket is skipped, as in "(=16H)".
  std::string_view rest = s;
  if (!take(rest, open)) return {};
  if (hex) take(rest, "=");
  const std::string_view number = take_number(rest, hex);
  if (number.empty() || !take(rest, close)) return {};
  s = rest;
  return number;
}

// Strips only trailing dots, however many there are.
std::string_view trim_dots(std::string_view s) {
  while (s.ends_with(kDot)) s.remove_suffix(kDot.size());
  return s;
}

// A line that shows only progress: dots, and memory counts while waiting.
bool progress_only(std::string_view line) {
  // Empty and dot-only lines count as progress. So does a memory-count line, even after leading
  // dots.
  while (take(line, kDot)) {
  }
  if (line.empty()) return true;
  return line.starts_with(kMemoryText) && line.ends_with("ワードです。");
}

class Reader {
 public:
  explicit Reader(std::string_view out) : out_(out) {}

  // Each line is passed without its newline, and line_at_ holds the line's first byte, so a board
  // opened by that line starts there. A trailing newline adds no empty line, and the last board's
  // range runs to the end of the output.
  Report read() {
    size_t at = 0;
    while (at < out_.size()) {
      const size_t nl = out_.find('\n', at);
      const size_t end = nl == std::string_view::npos ? out_.size() : nl;
      line_at_ = at;
      line(out_.substr(at, end - at));
      at = nl == std::string_view::npos ? out_.size() : nl + 1;
    }
    if (!report_.boards.empty()) report_.boards.back().end = out_.size();
    finish();
    return std::move(report_);
  }

 private:
  enum class Pending { None, ClockAbnormal, Expected };
  enum class MemoryNext { None, OneSample, Full };

  // Output before any heading goes to an implicit board 1, starting at the current line, so its
  // checks are kept.
  Board& board() {
    if (report_.boards.empty()) report_.boards.push_back(Board{1, "", "", {}, line_at_, line_at_});
    return report_.boards.back();
  }

  void add(Check c) { board().checks.push_back(std::move(c)); }

  // The previous board ends where this heading line begins. std::stoi gets only the digits from
  // take_number, but a number too large for an int throws std::out_of_range.
  void new_board(std::string_view number, bool dx510) {
    if (!report_.boards.empty()) report_.boards.back().end = line_at_;
    report_.boards.push_back(Board{std::stoi(std::string(number)), "", "", {}, line_at_, line_at_});
    dx510_ = dx510;
    memory_next_ = MemoryNext::None;
  }

  // Each line is tried in order as a continuation, a heading, then its ID and switch prefixes, and
  // finally its content.
  void line(std::string_view l) {
    // continuations of the line before
    const Pending pending = pending_;
    // The pending state lasts one line: it is read and cleared first, so any other line drops it.
    pending_ = Pending::None;
    // A clock count that was not normal is always recorded as Abnormal. If the next line says
    // abnormal, it is consumed; otherwise the check is added and the line is still parsed.
    if (pending == Pending::ClockAbnormal) {
      if (l == "\t異常です。") {
        add({english(clock_label_), clock_label_, clock_value_, "K=11 D=11", Result::Abnormal});
        return;
      }
      add({english(clock_label_), clock_label_, clock_value_, "K=11 D=11", Result::Abnormal});
    }
    // The expected value goes onto the last check, which is the abnormal status that set this
    // state. A line without the expected-value prefix is parsed as usual.
    if (pending == Pending::Expected) {
      std::string_view rest = l;
      if (take(rest, "\t期待値は")) {
        const std::string_view expected = take_bracketed(rest, "(", "H)", true);
        if (!expected.empty() && !board().checks.empty()) board().checks.back().expected = expected;
        return;
      }
    }
    if (heading(l)) return;
    // Lines of only dots carry no result.
    if (trim_dots(l).empty()) return;
    std::string_view rest = l;
    // A board ID and then a switch setting may open the same line before other content; each is
    // removed from rest in that order.
    board_id(rest);
    if (take(rest, "ボード番号設定は")) {
      const size_t close = rest.find(")です。");
      // The switch text is kept as printed between the brackets, so "(3)です。" gives "3".
      if (rest.starts_with("(") && close != std::string_view::npos) {
        board().switch_set = std::string(rest.substr(1, close - 1));
        rest.remove_prefix(close + std::string_view(")です。").size());
      }
    }
    if (!rest.empty()) content(rest);
  }

  // "%d枚目のボードのチェックをします。", dx510diag's "%d番目に検出された...",
  // and the twin-model identification "%d枚目のボードは%sです。".
  bool heading(std::string_view l) {
    std::string_view rest = l;
    // Every heading starts with a decimal board number, so a line that does not start with one is
    // not a heading.
    const std::string_view number = take_number(rest, false);
    if (number.empty()) return false;
    if (rest == "枚目のボードのチェックをします。") {
      new_board(number, false);
      return true;
    }
    if (rest == "番目に検出されたボードのチェックをします。") {
      new_board(number, true);
      return true;
    }
    // This heading sets the model of the current board without opening a new one.
    if (take(rest, "枚目のボードは") && rest.ends_with("です。")) {
      rest.remove_suffix(std::string_view("です。").size());
      board().model = std::string(rest);
      return true;
    }
    return false;
  }

  // A recognised ID removes its prefix from rest. An ID followed by any other text leaves rest
  // whole and adds nothing. An abnormal ID is also a problem, and that keeps the job from being
  // judged.
  void board_id(std::string_view& rest) {
    std::string_view s = rest;
    if (!take(s, "ボードID")) return;
    const std::string_view id = take_bracketed(s, "(", "H)", true);
    if (id.empty()) return;
    if (take(s, "は正常で、")) {
      add({"board ID", "ボードID", std::string(id), "", Result::Normal});
    } else if (take(s, "は異常です。") || take(s, "が異常です。")) {
      add({"board ID", "ボードID", std::string(id), "", Result::Abnormal});
      report_.problems.push_back("board " + std::to_string(board().number) + ": board ID " + std::string(id) +
                                 " is not this program's board");
    } else {
      return;
    }
    rest = s;
  }

  // Patterns are tried in a fixed order, and the first match wins. The memory expectation is taken
  // and cleared first, so it applies only to the line right after the status that set it.
  void content(std::string_view rest) {
    const MemoryNext memory_next = memory_next_;
    memory_next_ = MemoryNext::None;
    // A clock-test announcement only remembers its label, the text before the announcement, for
    // the count line that follows.
    size_t at = rest.find("クロックのテスト中");
    if (at != std::string_view::npos) {
      clock_label_ = std::string(rest.substr(0, at));
      return;
    }
    if (rest.find("カウンタのテスト中") != std::string_view::npos) return;
    std::string_view s = rest;
    if (take(s, "クロック数")) {
      const std::string_view k = take_bracketed(s, "(", ")", false);
      if (!take(s, "、データ数")) return;
      const std::string_view d = take_bracketed(s, "(", ")", false);
      if (k.empty() || d.empty() || !take(s, "は")) return;
      // For example, "クロック数(11)、データ数(11)は正常です。" gives K=11 D=11 and is recorded as Normal. Any
      // other tail waits for the next line to settle it.
      clock_value_ = "K=" + std::string(k) + " D=" + std::string(d);
      if (s == kNormal) {
        add({english(clock_label_), clock_label_, clock_value_, "K=11 D=11", Result::Normal});
      } else {
        pending_ = Pending::ClockAbnormal;
      }
      return;
    }
    if (take(s, "データ数")) {
      const std::string_view d = take_bracketed(s, "(", ")", false);
      if (d.empty() || !take(s, "は")) return;
      // The expected D=100 is fixed; any tail other than the normal phrase is Abnormal.
      add({"counted run", "カウンタのテスト", "D=" + std::string(d), "D=100",
           s == kNormal ? Result::Normal : Result::Abnormal});
      return;
    }
    // The opening bracket after FULL = is full-width and is matched as printed. The result is only
    // Info, shown and never judged, and HALF may be empty.
    if (take(s, "FULL =（")) {
      const std::string_view full = take_number(s, false);
      std::string_view half = s;
      if (full.empty() || !take(half, ") HALF = (")) return;
      const std::string_view h = take_number(half, false);
      add({"FIFO count", "FULL/HALF", "FULL=" + std::string(full) + " HALF=" + std::string(h), "", Result::Info});
      return;
    }
    if (take(s, "FIFO HALF = ")) {
      const std::string_view n = take_bracketed(s, "(", ")", false);
      if (!n.empty()) add({"FIFO half full", "FIFO HALF", "n=" + std::string(n), "", Result::Info});
      return;
    }
    if (take(s, "ｶｳﾝﾀ値は ")) {
      const std::string_view e = take_bracketed(s, "(", ")", false);
      if (e.empty() || !take(s, " ")) return;
      if (take(s, kNormal)) {
        // When normal, the printed number is also shown as the expected one. When abnormal, the
        // actual value is the second bracket. A tail that is neither adds nothing.
        add({"counter", "ｶｳﾝﾀ値", "n=" + std::string(e), "n=" + std::string(e), Result::Normal});
      } else if (take(s, kAbnormal)) {
        const std::string_view n = take_bracketed(s, "(", ")", false);
        add({"counter", "ｶｳﾝﾀ値", "n=" + std::string(n), "n=" + std::string(e), Result::Abnormal});
      }
      return;
    }
    if (take(s, "フラグは")) {
      const std::string_view flags = take_bracketed(s, "(", "H)", true);
      if (!flags.empty()) add({"flags at the end", "フラグ", std::string(flags), "", Result::Info});
      return;
    }
    // A not-found line becomes a problem that names, as printed, what was looked for.
    if (rest.ends_with("が検出できません。")) {
      rest.remove_suffix(std::string_view("が検出できません。").size());
      report_.problems.push_back("no " + std::string(rest) + " board found");
      return;
    }
    // The text before the error marker names the step, and the code is taken from between the
    // brackets.
    at = rest.find("でエラー(");
    if (at != std::string_view::npos && rest.ends_with(")が発生しました。")) {
      std::string_view code = rest.substr(at + std::string_view("でエラー(").size());
      code.remove_suffix(std::string_view(")が発生しました。").size());
      report_.problems.push_back(std::string(rest.substr(0, at)) + " failed with code " + std::string(code));
      return;
    }
    s = rest;
    // Memory lines may follow progress dots on the same line.
    while (take(s, kDot)) {
    }
    if (take(s, kMemoryText)) {
      memory(s, memory_next);
      return;
    }
    // Anything left is tried as a status line, and a line that fits no form is ignored.
    status(rest);
  }

  // "現在のメモリ内データは %d ワードです。": right after the manual sampling
  // the memory holds one sample; after the full sampling, all it can.
  void memory(std::string_view s, MemoryNext next) {
    // A count is judged only on the line right after its status line. The full-sampling
    // expectation comes from memory_words for the board's model; a model with no entry (0) gives
    // an Info row instead of a verdict.
    const std::string_view count = take_number(s, false);
    if (count.empty() || s != " ワードです。" || next == MemoryNext::None) return;
    if (next == MemoryNext::OneSample) {
      add({"memory count after manual sampling", "現在のメモリ内データ", std::string(count), "1",
           count == "1" ? Result::Normal : Result::Abnormal});
      return;
    }
    const long long words = memory_words(board().model);
    if (words == 0) {
      add({"memory count after full sampling", "現在のメモリ内データ", std::string(count), "", Result::Info});
      return;
    }
    const std::string expected = std::to_string(words);
    add({"memory count after full sampling", "現在のメモリ内データ", std::string(count), expected,
         count == expected ? Result::Normal : Result::Abnormal});
  }

  // "LABEL(%02xH)は正常です。", or "異常です。" and the expected value on the
  // next line.
  void status(std::string_view rest) {
    // Parsed from the end: the result phrase, then "H)は", then the last "(", so brackets inside
    // the label do not matter. For example, "…ステータス(1f)H)は" is refused, while "…ステータス(1fH)は正常です。"
    // gives value 1f, Normal.
    bool normal = false;
    if (rest.ends_with(kNormal)) {
      normal = true;
      rest.remove_suffix(kNormal.size());
    } else if (rest.ends_with(kAbnormal)) {
      rest.remove_suffix(kAbnormal.size());
    } else {
      return;
    }
    if (!rest.ends_with("H)は")) return;
    rest.remove_suffix(std::string_view("H)は").size());
    const size_t open = rest.rfind('(');
    if (open == std::string_view::npos) return;
    std::string_view digits = rest.substr(open + 1);
    const std::string_view value = take_number(digits, true);
    if (value.empty() || !digits.empty()) return;
    // Trailing progress dots are trimmed so they do not change the label's name.
    const std::string label(trim_dots(rest.substr(0, open)));
    std::string expected;
    if (dx510_) {
      for (const DxStatus& d : kDxStatus) {
        if (d.label == label) expected = d.expected;
      }
    }
    add({english(label), label, std::string(value), expected, normal ? Result::Normal : Result::Abnormal});
    if (!normal) pending_ = Pending::Expected;
    // These two labels set up the memory check for the next line.
    if (label == "マニュアル・サンプリング後のステータス") memory_next_ = MemoryNext::OneSample;
    if (label == "サンプリング後のステータス") memory_next_ = MemoryNext::Full;
  }

  // A DX-510 board whose FIFO never reached half full has no counter check:
  // it did not pass. A clock count whose abnormal text ended the output
  // still counts.
  void finish() {
    // A clock result still pending when the output ends is recorded here, as the next line would
    // have done.
    if (pending_ == Pending::ClockAbnormal) {
      add({english(clock_label_), clock_label_, clock_value_, "K=11 D=11", Result::Abnormal});
    }
    // Runs only when the last board opened was a dx510diag board. Then every board with a normal
    // ID and no counter check gets an Abnormal FIFO check.
    if (!dx510_) return;
    for (Board& b : report_.boards) {
      bool counted = false, id_ok = false;
      for (const Check& c : b.checks) {
        counted = counted || c.name == "counter";
        id_ok = id_ok || (c.name == "board ID" && c.result == Result::Normal);
      }
      if (id_ok && !counted) {
        b.checks.push_back({"FIFO half full", "FIFO HALF", "not reached", "reached", Result::Abnormal});
      }
    }
  }

  std::string_view out_;
  Report report_;
  size_t line_at_ = 0;
  bool dx510_ = false;
  Pending pending_ = Pending::None;
  MemoryNext memory_next_ = MemoryNext::None;
  std::string clock_label_, clock_value_;
};

}  // namespace

Report read_output(std::string_view out) { return Reader(out).read(); }

// Walks back from the end, skipping progress-only lines, and returns the first other line. If it
// had trailing dots, they are replaced by exactly three. The result is empty when the output is
// empty or all progress.
std::string last_step(std::string_view out) {
  size_t end = out.size();
  while (end > 0) {
    const size_t nl = out.rfind('\n', end - 1);
    const size_t begin = nl == std::string_view::npos ? 0 : nl + 1;
    std::string_view line = out.substr(begin, end - begin);
    end = nl == std::string_view::npos ? 0 : nl;
    if (progress_only(line)) continue;
    const std::string_view text = trim_dots(line);
    return std::string(text) + (text.size() < line.size() ? "．．．" : "");
  }
  return "";
}

// 0 means the model has no entry; memory reads that as no expected count.
long long memory_words(std::string_view model) {
  for (const Memory& m : kMemory) {
    if (m.model == model) return m.words;
  }
  return 0;
}

// Only Abnormal counts; a board with no checks gives 0.
int board_code(const Board& board) {
  for (const Check& c : board.checks) {
    if (c.result == Result::Abnormal) return 1;
  }
  return 0;
}

// Problems, an end other than 255, or no board give 2 before any board is looked at. Otherwise one
// failed board gives 1, and 0 means every board passed.
int exit_code(const Report& report, int program_status) {
  // the board-loop programs end through the close-and-exit routine: -1
  if (!report.problems.empty() || program_status != 255 || report.boards.empty()) return 2;
  for (const Board& b : report.boards) {
    if (board_code(b) != 0) return 1;
  }
  return 0;
}

}  // namespace verdict
