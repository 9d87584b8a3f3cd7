// The trace file: one line per driver call, with repeats folded.
//
// - A run of N > 1 identical calls is one line with " [x N]".
// - A group of 2 to 64 lines (runs count as one line each, with their
//   count) that comes three times or more in a row is written once between
//   "{" and "} [x N]". Writes and reads in the group repeat with the same
//   values and counts, except reads of a FIFO (data register), whose values
//   count through the samples: their line shows the first and the last
//   value read, "= 0x0000 .. 0x7007". A read whose value changes otherwise
//   ends the group, so every new status value has a line.
//
// Lines are collected in a buffer and written when it is full, at
// Close_Driver, at exit, and by flush_from_signal() (for a signal that ends
// the program). A failed write (a full disk, a reader that went away) is
// reported once on standard error and ends the trace; the program goes on
// as it would untraced.
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

namespace regio {

class Trace {
 public:
  enum Kind : uint8_t { ReadByte, WriteByte, ReadWord, WriteWord, ReadByteBlock, ReadWordBlock };

  // One register call: for reads the value read, for writes the value
  // passed, for block reads the count.
  struct Call {
    Kind kind;
    bool fifo;         // a read of a FIFO: the value may differ from repeat to repeat
    bool no_register;  // the board's layout has no register at the offset: marked " (no register)"
    int32_t io_base, offset, value;
  };

  // Opens the file (trace_file::open); false with the reason in `why`.
  bool open(const char* path, std::string& why);
  bool on() const { return fd_ >= 0 && !failed_; }

  // The common case of a poll, inline: the call repeats the run or the
  // group being folded (a call that repeats one has the same FIFO flag).
  // False: call() must take it.
  bool repeats(Kind kind, int32_t io_base, int32_t offset, int32_t value) {
    enter();
    const bool folded =
        period_ == 0 ? extends_run(kind, io_base, offset, value) : extends_group(kind, io_base, offset, value);
    leave();
    return folded;
  }
  void call(const Call& c);
  // A control call's line; identical lines in a row fold as calls do.
  void line(const char* text, int length);
  // Writes everything pending (the folds end as they stand) and closes.
  void close();
  // Writes what is whole (all, unless the signal came inside a call) and
  // what the program has not written yet. Async-signal-safe.
  void flush_from_signal();

 private:
  static constexpr int kMaxPeriod = 64;
  static constexpr int kGroupRepeats = 3;  // a group folds from its third time on
  static constexpr int kHistory = kGroupRepeats * kMaxPeriod;
  static constexpr int kRing = 256;  // a power of two >= kHistory
  static constexpr size_t kBufferSize = 1 << 16;
  static constexpr int kLineMax = 192;

  // A run of identical calls (count >= 1).
  struct Entry {
    Call call;
    uint64_t count;
  };
  // A line of a folding group: its first and last value.
  struct Slot {
    Call call;
    uint64_t count;
    int32_t first, last;
  };

  static bool same_exact(const Call& a, Kind kind, int32_t io_base, int32_t offset, int32_t value) {
    return a.kind == kind && a.io_base == io_base && a.offset == offset && a.value == value;
  }
  void enter() {
    busy_ = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  void leave() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    busy_ = 0;
  }
  bool extends_run(Kind kind, int32_t io_base, int32_t offset, int32_t value) {
    if (run_.count == 0 || !same_exact(run_.call, kind, io_base, offset, value)) return false;
    ++run_.count;
    return true;
  }
  bool extends_group(Kind kind, int32_t io_base, int32_t offset, int32_t value) {
    const Slot& s = group_[position_];
    if (!same_exact(s.call, kind, io_base, offset, s.call.fifo ? s.call.value : value)) return false;
    Entry& p = partial_[position_];
    p.call = s.call;
    p.call.value = value;
    if (++p.count == s.count) next_slot();
    return true;
  }
  void next_slot();

  void add(const Call& c);
  void close_run();
  void push_history(const Entry& e);
  Entry& history_at(int i) { return history_[(history_start_ + i) & (kRing - 1)]; }
  void add_line(const char* text, int length);
  void end_folds();
  void end_group();
  void emit(const Call& c, int32_t first, int32_t last, bool range, uint64_t count);
  void emit(const Entry& e) { emit(e.call, e.call.value, e.call.value, false, e.count); }
  void find_group();
  void end_text();
  void put(const char* text, size_t n);
  void write_out(bool from_signal);
  void fail(int error);

  int fd_ = -1;
  volatile sig_atomic_t failed_ = 0;
  volatile sig_atomic_t busy_ = 0;  // the main flow is inside the folds: they are not whole
  char path_[256] = {};             // for the failure's message
  char buffer_[kBufferSize];
  volatile size_t used_ = 0;     // bytes of whole lines in the buffer
  volatile size_t written_ = 0;  // of which written out

  // The run in progress (count 0: none), while no group is running.
  Entry run_ = {};
  // Runs not yet written, oldest first, while no group is running, and for
  // each period p how many of the last runs repeat the run p before them.
  Entry history_[kRing];
  int history_start_ = 0;
  int history_size_ = 0;
  int matches_[kMaxPeriod + 1] = {};
  // The running group: `period` lines repeated `repeats` times so far, and
  // the runs of the repeat in progress.
  Slot group_[kMaxPeriod];
  Entry partial_[kMaxPeriod];
  int period_ = 0;
  int position_ = 0;
  unsigned long long repeats_ = 0;

  // The last control call's line, until a different line comes.
  char text_[kLineMax];
  int text_length_ = 0;
  unsigned long long text_repeats_ = 0;
};

}  // namespace regio
