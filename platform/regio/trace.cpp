#include "trace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "trace_file.h"

namespace regio {

namespace {

// Formatting by hand: no allocation and no stdio, so that a signal handler
// may finish the trace.
class Text {
 public:
  explicit Text(char* out, size_t size) : out_(out), size_(size) {}
  Text& str(const char* s) {
    while (*s != '\0') put(*s++);
    return *this;
  }
  Text& hex(uint32_t v, int digits = 1) {
    char d[8];
    int n = 0;
    do {
      d[n++] = "0123456789abcdef"[v & 0xF];
      v >>= 4;
    } while (v != 0);
    while (n < digits) d[n++] = '0';
    while (n > 0) put(d[--n]);
    return *this;
  }
  Text& dec(long long v) {
    unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    if (v < 0) put('-');
    char d[20];
    int n = 0;
    do {
      d[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    while (n > 0) put(d[--n]);
    return *this;
  }
  size_t length() const { return length_; }

 private:
  void put(char c) {
    if (length_ < size_) out_[length_++] = c;
  }
  char* out_;
  size_t size_;
  size_t length_ = 0;
};

constexpr const char* kNames[] = {"ReadByte(",  "WriteByte(",     "ReadWord(",
                                  "WriteWord(", "ReadByteBlock(", "ReadWordBlock("};

bool is_read(Trace::Kind k) { return k == Trace::ReadByte || k == Trace::ReadWord; }

// The same call again. A FIFO's reads may differ in value within a group.
bool same(const Trace::Call& a, const Trace::Call& b, bool fifo_may_vary) {
  if (a.kind != b.kind || a.io_base != b.io_base || a.offset != b.offset || a.no_register != b.no_register)
    return false;
  return a.value == b.value || (fifo_may_vary && a.fifo && b.fifo);
}

// Files that a trace never overwrites: the bench file and the unit files.
constexpr const char* kKeep[] = {"REGIO_BENCH", "QAI8_UNITS", "QAO4_UNITS"};

// One call's line, without its end; a FIFO read of a group shows the first
// and the last value it read.
size_t format(char* out, size_t size, const Trace::Call& c, int32_t first, int32_t last, bool range) {
  Text t(out, size);
  t.str(kNames[c.kind]).str("0x").hex(static_cast<uint32_t>(c.io_base)).str(", 0x");
  t.hex(static_cast<uint32_t>(c.offset), 2);
  if (is_read(c.kind)) {
    const int digits = c.kind == Trace::ReadByte ? 2 : 4;
    t.str(") = 0x").hex(static_cast<uint32_t>(first), digits);
    if (range) t.str(" .. 0x").hex(static_cast<uint32_t>(last), digits);
  } else if (c.kind == Trace::WriteByte || c.kind == Trace::WriteWord) {
    t.str(", 0x").hex(static_cast<uint32_t>(c.value)).str(")");
  } else {
    t.str(", ").dec(c.value).str(")");
  }
  if (c.no_register) t.str(" (no register)");
  return t.length();
}

}  // namespace

bool Trace::open(const char* path, std::string& why) {
  close();
  fd_ = trace_file::open(path, kKeep, std::size(kKeep), why);
  if (fd_ < 0) return false;
  failed_ = 0;
  used_ = 0;
  written_ = 0;
  const size_t n = std::min(std::strlen(path), sizeof path_ - 1);
  std::memcpy(path_, path, n);
  path_[n] = '\0';
  return true;
}

void Trace::put(const char* text, size_t n) {
  if (used_ + n > sizeof buffer_) write_out(false);
  if (n > sizeof buffer_) n = sizeof buffer_;
  const size_t at = used_;
  std::memcpy(buffer_ + at, text, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  used_ = at + n;  // whole lines only: a signal writes up to here
}

// The main flow's write, or the signal handler's: each writes from where the
// other stopped. Only the main flow (or a handler that came outside the
// folds) empties the buffer.
void Trace::write_out(bool from_signal) {
  while (failed_ == 0 && written_ < used_) {
    const int error = trace_file::write_part(fd_, buffer_, used_, written_, from_signal);
    if (error != 0) fail(error);
  }
  if (!from_signal || busy_ == 0) {
    used_ = 0;
    written_ = 0;
  }
}

// Once: one line on stderr, and the trace ends there; the program goes on.
void Trace::fail(int error) {
  failed_ = 1;
  char line[512];
  Text t(line, sizeof line - 1);
  t.str("regio32: ").str(path_).str(": cannot write the trace file (").str(trace_file::error_text(error));
  t.str("); the trace ends here");
  size_t n = t.length();
  line[n++] = '\n';
  trace_file::report(line, n);
}

void Trace::emit(const Call& c, int32_t first, int32_t last, bool range, uint64_t count) {
  char line[kLineMax];
  const size_t n = format(line, sizeof line - 32, c, first, last, range);
  Text tail(line + n, sizeof line - n);
  if (count > 1) tail.str(" [x ").dec(static_cast<long long>(count)).str("]");
  tail.str("\n");
  put(line, n + tail.length());
}

void Trace::end_group() {
  if (period_ == 0) return;
  put("{\n", 2);
  for (int i = 0; i < period_; ++i) {
    const Slot& s = group_[i];
    emit(s.call, s.first, s.last, s.call.fifo, s.count);
  }
  char line[40];
  Text t(line, sizeof line);
  t.str("} [x ").dec(static_cast<long long>(repeats_)).str("]\n");
  put(line, t.length());
  period_ = 0;
  position_ = 0;
}

void Trace::next_slot() {
  if (++position_ < period_) return;
  for (int i = 0; i < period_; ++i) {
    group_[i].last = partial_[i].call.value;
    partial_[i].count = 0;
  }
  ++repeats_;
  position_ = 0;
}

// A run that has ended joins the history: for each period p, does it repeat
// the run p before it (same call and count; a FIFO read in any value)?
void Trace::push_history(const Entry& e) {
  if (history_size_ == kHistory) {  // too old to fold: written
    emit(history_at(0));
    history_start_ = (history_start_ + 1) & (kRing - 1);
    --history_size_;
  }
  for (int p = 2; p <= kMaxPeriod; ++p) {
    if (p > history_size_) {
      matches_[p] = 0;
      continue;
    }
    const Entry& before = history_at(history_size_ - p);
    matches_[p] = before.count == e.count && same(before.call, e.call, true) ? matches_[p] + 1 : 0;
  }
  history_at(history_size_++) = e;
}

// Looks for a group at the end of the history: the last 3p runs three
// repeats of p runs. The smallest period wins.
void Trace::find_group() {
  for (int p = 2; p <= kMaxPeriod && kGroupRepeats * p <= history_size_; ++p) {
    if (matches_[p] < (kGroupRepeats - 1) * p) continue;
    const int base = history_size_ - kGroupRepeats * p;
    for (int i = 0; i < base; ++i) emit(history_at(i));
    const int last = history_size_ - p;
    for (int i = 0; i < p; ++i) {
      const Entry& e = history_at(last + i);
      group_[i] = Slot{e.call, e.count, history_at(base + i).call.value, e.call.value};
      partial_[i].count = 0;
    }
    period_ = p;
    position_ = 0;
    repeats_ = kGroupRepeats;
    history_size_ = 0;
    history_start_ = 0;
    return;
  }
}

void Trace::close_run() {
  if (run_.count == 0) return;
  push_history(run_);
  run_.count = 0;
  find_group();
}

void Trace::call(const Call& c) {
  if (!on()) return;
  enter();
  add(c);
  leave();
}

void Trace::add(const Call& c) {
  if (period_ > 0) {
    if (extends_group(c.kind, c.io_base, c.offset, c.value)) return;
    // The group ends; the runs of its unfinished repeat go on as history,
    // the last of them as the run in progress.
    const int rest = position_ + (partial_[position_].count > 0 ? 1 : 0);
    end_group();
    for (int i = 0; i < rest; ++i) {
      if (run_.count > 0) push_history(run_);
      run_ = partial_[i];
    }
  }
  end_text();
  if (run_.count > 0 && same_exact(run_.call, c.kind, c.io_base, c.offset, c.value)) {
    ++run_.count;
    return;
  }
  close_run();
  if (period_ > 0) {
    if (extends_group(c.kind, c.io_base, c.offset, c.value)) return;
    // a group found that the call does not go on: at once its end
    end_group();
  }
  run_ = Entry{c, 1};
}

void Trace::end_folds() {
  const int rest = period_ > 0 ? position_ + (partial_[position_].count > 0 ? 1 : 0) : 0;
  end_group();
  for (int i = 0; i < rest; ++i) emit(partial_[i]);
  for (int i = 0; i < history_size_; ++i) emit(history_at(i));
  history_size_ = 0;
  history_start_ = 0;
  if (run_.count > 0) emit(run_);
  run_.count = 0;
}

void Trace::end_text() {
  if (text_length_ == 0) return;
  put(text_, static_cast<size_t>(text_length_));
  char tail[40];
  Text t(tail, sizeof tail);
  if (text_repeats_ > 1) t.str(" [x ").dec(static_cast<long long>(text_repeats_)).str("]");
  t.str("\n");
  put(tail, t.length());
  text_length_ = 0;
  text_repeats_ = 0;
}

void Trace::line(const char* text, int length) {
  if (!on() || length < 0) return;
  enter();
  add_line(text, length);
  leave();
}

void Trace::add_line(const char* text, int length) {
  end_folds();
  if (length >= kLineMax) length = kLineMax - 1;
  if (length == text_length_ && std::memcmp(text, text_, static_cast<size_t>(length)) == 0) {
    ++text_repeats_;
    return;
  }
  end_text();
  std::memcpy(text_, text, static_cast<size_t>(length));
  text_length_ = length;
  text_repeats_ = 1;
}

void Trace::flush_from_signal() {
  if (!on()) return;
  if (busy_ == 0) {  // a signal that came in the middle of a call writes what is whole
    end_folds();
    end_text();
  }
  write_out(true);
}

void Trace::close() {
  if (fd_ < 0) return;
  enter();
  if (!failed_) {
    end_folds();
    end_text();
    write_out(false);
  }
  const int fd = fd_;
  fd_ = -1;
  leave();
  trace_file::close(fd);
  // what a failed trace held goes with it
  run_.count = 0;
  period_ = 0;
  history_size_ = 0;
  text_length_ = 0;
  used_ = 0;
  written_ = 0;
}

}  // namespace regio
