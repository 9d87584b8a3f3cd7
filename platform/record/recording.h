// The recording of a program's driver calls: every call to the driver
// library, its arguments, its result, the buffer contents of block reads and
// a time stamp, written by the recording driver and read back by the replay
// driver and regio_replay. The format is described in docs/recording.md.
//
// File: the header "REGIOREC", the format version (16 bits), 16 bits of
// flags (0), the length of the information text (32 bits) and that text
// ("key=value" lines: program, arg, driver, date, system); all little
// endian. Then one zstd frame (zlib stream: flag 1) per chunk; a chunk holds the lengths of its
// two columns and the columns: the records of the calls, then one time
// stamp per record. A run of identical consecutive calls is one record with
// its count. The last record is the end record with the number of calls.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace record {

struct Codec;

constexpr char kMagic[8] = {'R', 'E', 'G', 'I', 'O', 'R', 'E', 'C'};
constexpr uint16_t kVersion = 3;  // 1: no folds; 2: folds without steps; both still read
constexpr size_t kHeaderSize = 16;
constexpr uint32_t kMaxInfo = 64 * 1024;
// Header flag: the chunks are zlib streams (the Windows library), not zstd frames.
constexpr uint16_t kFlagZlib = 1;
// A chunk's columns are at most this long: a reader never holds more.
constexpr uint64_t kMaxColumn = 256ull << 20;

// Exit statuses of the replay driver: the program asked for something else
// than the recording holds, or the recording cannot be used.
constexpr int kExitDeparture = 97;
constexpr int kExitBadRecording = 98;

// The calls (the ten of the driver and the bench's tick), then the records
// that are no call. The numbers are those of the file.
enum class Kind : uint8_t {
  OpenDriver = 0,
  StartDriver = 1,
  StopDriver = 2,
  CloseDriver = 3,
  ReadByte = 4,
  WriteByte = 5,
  ReadWord = 6,
  WriteWord = 7,
  ReadByteBlock = 8,
  ReadWordBlock = 9,
  Tick = 10,
  Signal = 16,  // a signal came during a call or between calls
  End = 17,     // the program ended; `total` calls were made
  Fold = 18,    // in the file alone: the pattern of the last calls, repeated
};

// A register call or tick as the folds hold it: what was asked and answered.
struct Slot {
  Kind kind = Kind::Tick;
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
  int32_t result = 0;
};
constexpr int kMaxPeriod = 4;  // the longest pattern a fold repeats

// A register call or tick with what the file does not hold cleared: a
// tick's arguments, the value written of a read.
constexpr Slot as_recorded(Slot s) {
  if (s.kind == Kind::Tick) s.a = s.b = 0;
  if (s.kind != Kind::WriteByte && s.kind != Kind::WriteWord) s.c = 0;
  return s;
}

// A fold's pattern as a ring of slots: each one what its call asked and was
// answered last, the step its answers take (the change the next answer is
// expected to make: a counter counts by it), and its last miss: the change
// its answer made then and the call of the fold it came at. Writer and
// readers keep them alike.
struct FoldSlot {
  Slot slot;
  uint32_t step = 0;
  uint32_t last_change = 0;
  uint64_t missed_at = 0;
  FoldSlot* next = nullptr;
};

// A change of a slot's answer that it did not expect, at the fold's call
// `call` (the first is 1): where it repeats the change the slot's answer
// made at its call before (that call's miss, or else the step), it is the
// slot's step from now on; any other leaves the step as it was (a counter
// that jumps counts on from where it lands).
inline void take_step(FoldSlot& s, uint32_t change, uint64_t call, unsigned period) {
  const uint32_t before = s.missed_at + period == call ? s.last_change : s.step;
  if (change == before) s.step = change;
  s.last_change = change;
  s.missed_at = call;
}

// The history of register calls that a fold repeats from; the writer and
// the readers keep it alike.
struct History {
  Slot last[kMaxPeriod];  // last[(at - k) % kMaxPeriod]: the call k back (k >= 1)
  unsigned at = 0;
  unsigned size = 0;
  void push(const Slot& s) {
    last[at] = s;
    at = (at + 1) % kMaxPeriod;
    if (size < kMaxPeriod) ++size;
  }
  const Slot& back(unsigned k) const { return last[(at + kMaxPeriod - k) % kMaxPeriod]; }
  void clear() { size = 0; }
  // After a fold of `calls` calls of the pattern `slots` (period `period`,
  // each slot with its last answer): the calls it ends with.
  void after_fold(const FoldSlot* slots, unsigned period, uint64_t calls);
};

// Bytes that are made once and not cleared: a page is touched when it is
// written first.
struct Buffer {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  uint8_t* data() { return bytes.get(); }
  const uint8_t* data() const { return bytes.get(); }
  // At least n bytes; what was there stays.
  void grow(size_t n) {
    if (n <= size) return;
    std::unique_ptr<uint8_t[]> more(new uint8_t[n]);
    if (size > 0) std::memcpy(more.get(), bytes.get(), size);
    bytes = std::move(more);
    size = n;
  }
};

// A column of a chunk being written: bytes put at the end without a check
// per byte; room() makes sure of the room for what follows.
struct Column {
  Buffer bytes;
  size_t used = 0;
  void room(size_t n) {
    if (bytes.size - used < n) bytes.grow(std::max(bytes.size * 2, used + n));
  }
  void byte(uint8_t v) { bytes.data()[used++] = v; }
  void varint(uint64_t v) {
    uint8_t* p = bytes.data() + used;
    while (v >= 0x80) {
      *p++ = static_cast<uint8_t>(v | 0x80);
      v >>= 7;
    }
    *p++ = static_cast<uint8_t>(v);
    used = static_cast<size_t>(p - bytes.data());
  }
};

constexpr int kSlots = 8;

// One call: what was asked (kind, a, b, c, null) and what was answered.
//   Open_Driver    null: the table pointer; table: the slots afterwards
//   Start_Driver   a slot, b mode; null: the io_base pointer; out: *io_base afterwards
//   Stop_Driver    a io_base
//   register calls a io_base, b offset, c value written or count
//   block reads    null: the buffer; the contents are in the record's block
// result: the control call's result, the value read, the tick.
struct Call {
  Kind kind = Kind::CloseDriver;
  bool null = false;
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
  int32_t result = 0;
  int32_t out = 0;
  int32_t table[kSlots] = {};
};

// True when the two calls asked the same of the driver.
bool same_request(const Call& x, const Call& y);
// True when they also got the same answer (block contents aside).
bool same_call(const Call& x, const Call& y);

// The bytes of a block read's contents: count elements of 1 or 2 bytes
// (little endian words), none for a count of 0 or less or a null buffer.
size_t block_bytes(const Call& call);

// A line of the trace's format for a call: "ReadWord(0xd000, 0x0a) = 0x1283",
// "Start_Driver(0, 2) = 0 io_base=0xd000", "Regio_Tick_ms() = 1234".
std::string call_line(const Call& call);
// What was asked alone: "ReadWord(0xd000, 0x0a)", "WriteByte(0xd000, 0x03, 0x81)".
std::string request_text(const Call& call);
const char* kind_name(Kind kind);

// ---------------------------------------------------------------- writing

// Writes a recording: the register calls and ticks are folded as they
// come (a call that asks what the call one to four back asked starts a
// fold that repeats that pattern; only the changes of its answers are
// written), a chunk is compressed when it is full, the end record is
// written by finish(). Every failure is kept in error() and ends the
// recording; the caller goes on without it.
class Writer {
 public:
  Writer() = default;
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Creates the file with its header and information lines.
  bool open(const std::string& path, const std::vector<std::pair<std::string, std::string>>& info);
  bool active() const { return file_ != nullptr; }
  const std::string& error() const { return error_; }

  // The quick path of a recorded run, in two halves around the call:
  // nearly every call of a poll loop or a drain asks what the fold's next
  // slot asked. expects() returns that slot, or null for any other call
  // (when no fold is under way, the next slot is a sentinel whose kind is
  // no call's); took() counts the call and compares its answer with the
  // one its slot expects; missed() takes an answer that it did not. No
  // function is called and no clock read while the answers come as
  // expected.
  template <Kind kind>
  [[gnu::always_inline]] FoldSlot* expects(int32_t a, int32_t b, int32_t c) {
    FoldSlot* const s = next_;
    if (s->slot.kind != kind) return nullptr;
    // A slot holds what the file holds of a request (add_register() makes
    // it so): a tick asks nothing more, a read no value.
    if constexpr (kind != Kind::Tick) {
      if (s->slot.a != a || s->slot.b != b) return nullptr;
    }
    if constexpr (kind == Kind::WriteByte || kind == Kind::WriteWord) {
      if (s->slot.c != c) return nullptr;
    }
    return s;
  }
  // The call expects() matched, answered result (a write: 0): counted, and
  // the answer compared with the one its slot expects. Returns the miss:
  // 0 where the answer is as expected, else what missed() takes.
  [[gnu::always_inline]] uint32_t took(FoldSlot* s, int32_t result) {
    ++fold_calls_;
    next_ = s->next;
    const uint32_t expected = static_cast<uint32_t>(s->slot.result) + s->step;
    s->slot.result = result;
    return static_cast<uint32_t>(result) - expected;
  }
  // The answer the slot did not expect: the miss goes to the value column,
  // and the slot takes its next step from this change and the one before.
  // A failure where the value column is full and its chunk is written ends
  // the fold, so that the next call takes add_register(), where the caller
  // sees the error.
  void missed(FoldSlot* s, uint32_t miss) {
    take_step(*s, s->step + miss, fold_calls_, fold_period_);
    const uint32_t zigzag = (miss << 1) ^ (0u - (miss >> 31));
    const uint64_t unchanged = fold_calls_ - 1 - fold_changed_at_;
    fold_changed_at_ = fold_calls_;
    ++fold_changes_;
    if (values_.used < kValuesQuick) [[likely]] {  // room for the two varints
      values_.varint(unchanged);
      values_.varint(zigzag);
      return;
    }
    fold_change(unchanged, zigzag);
  }
  // A register call or tick (kinds ReadByte to WriteWord, Tick) that
  // expects() did not match: c is the value written, result the value read
  // or the tick. now_us is read only where a record starts and its time is
  // not taken from the one before.
  void add_register(Kind kind, int32_t a, int32_t b, int32_t c, int32_t result, uint64_t (*now_us)());
  // Any other call (control calls, block reads with their buffer); a
  // register call or tick goes to add_register().
  void add(const Call& call, const void* block, uint64_t (*now_us)());
  // A signal during the call `during` (kind Signal: between calls; `own`:
  // one the program raised itself, which it raises again in a replay).
  void add_signal(int sig, const Call& during, uint64_t time_us, bool own = false);
  // The end record, the last chunk, the file closed.
  void finish(uint64_t time_us);
  // Calls recorded so far.
  uint64_t calls() const { return calls_ + (fold_period_ != 0 ? fold_calls_ : 0); }

 private:
  static constexpr size_t kValuesQuick = (4u << 20) - 16;  // below the chunk's size: fold_change() ends the chunk
  void fold_change(uint64_t unchanged, uint32_t zigzag);
  void start_fold(unsigned period);
  void end_fold();
  void flush_fold();
  uint64_t stamp(Kind kind, uint64_t (*now_us)());
  void encode(const Call& call, uint64_t time_us, const void* block);
  void put_time(uint64_t time_us);
  void chunk_if_full();
  void write_chunk();
  void fail(const std::string& why);

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string error_;
  const Codec* codec_ = nullptr;
  void* cctx_ = nullptr;
  Column records_, times_, values_;
  Buffer chunk_;
  Buffer out_;
  History history_;
  // The fold being written: its pattern as a ring, the slot of the next
  // call (the sentinel when there is no fold), the calls so far, the
  // changes written to the value column, and the calls up to the last
  // change. A call inside a fold thus counts itself once and follows one
  // pointer.
  FoldSlot fold_[kMaxPeriod];
  unsigned fold_period_ = 0;
  FoldSlot no_fold_{.slot = {.kind = Kind::End}};
  FoldSlot* next_ = &no_fold_;
  uint64_t fold_calls_ = 0;
  uint64_t fold_changes_ = 0;
  uint64_t fold_changed_at_ = 0;
  uint64_t fold_time_ = 0;
  uint64_t last_stamp_ = 0;
  unsigned unstamped_ = 0;
  uint64_t last_time_ = 0;
  int32_t last_tick_ = 0;
  uint64_t calls_ = 0;
};

// ---------------------------------------------------------------- reading

// A record as read: a call (kind < Signal) that came `count` times in a
// row, a signal, or the end.
struct Record {
  Call call;                       // the call; for a signal, the call it came in (kind Signal: none)
  uint64_t count = 1;              // consecutive identical calls
  uint64_t time_us = 0;            // time of the first of them since the recording began
  const uint8_t* block = nullptr;  // block contents, block_bytes(call) long, valid until the next read
  int signal = 0;                  // Signal: its number
  bool own = false;                // Signal between calls: the program raised it itself
  uint64_t total = 0;              // End: the calls of the recording
  uint64_t first = 0;              // number of the record's first call (1 for the first call)
};

enum class ReadStatus { Ok, CutShort, Corrupted, NotRecording, NewerVersion };

// Reads a recording held in memory, record by record. A fault stops the
// reading for good; what() then says what it is.
class Reader {
 public:
  Reader() = default;
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Takes the whole file. False when the header is no recording's.
  bool open(std::vector<uint8_t> file);
  // Reads a file into memory and opens it; false with what() set.
  bool open_file(const std::string& path);
  const std::vector<std::pair<std::string, std::string>>& info() const { return info_; }
  std::string info_value(const std::string& key) const;

  // The next record; false at a fault (none after the end record).
  bool next(Record& record);
  ReadStatus status() const { return status_; }
  // One line on what went wrong, e.g. "the recording is cut short after call 120".
  const std::string& what() const { return what_; }
  uint64_t calls() const { return calls_ + (fold_total_ - fold_left_) + (quick_set_ - quick_left_); }
  bool ended() const { return ended_; }
  bool in_fold() const { return fold_left_ > 0; }
  // The replay's quick path inside a fold: the answer to a register call
  // or tick that asks what the fold's next call asked, but the fold's last
  // call. False, with nothing done, for any other call: next() takes it
  // then. Only after resume_quick(): the caller says that the record
  // next() gave is answered.
  template <Kind kind>
  [[gnu::always_inline]] bool fold_answer(int32_t a, int32_t b, int32_t c, int32_t& result) {
    FoldSlot& s = *at_;
    if (s.slot.kind != kind) return false;
    if constexpr (kind != Kind::Tick) {
      if (s.slot.a != a || s.slot.b != b) return false;
    }
    if constexpr (kind == Kind::WriteByte || kind == Kind::WriteWord) {
      if (s.slot.c != c) return false;
    }
    if (quick_left_ == 0) [[unlikely]]
      return fold_answer_change(result);
    at_ = s.next;
    --quick_left_;
    result = s.slot.result = static_cast<int32_t>(static_cast<uint32_t>(s.slot.result) + s.step);
    return true;
  }
  void resume_quick();
  // The calls fold_answer() has answered.
  uint64_t quick_answered() const { return quick_answered_ + (quick_set_ - quick_left_); }
  // True when the records read so far end a chunk: the next one reads more of the file.
  bool at_chunk_end() const { return rec_ == rec_end_; }

 private:
  bool open_header();
  bool fill();
  bool take(size_t n, std::vector<uint8_t>& out);
  bool unreadable();
  bool load_chunk();
  bool split_chunk(const std::string& after);
  bool fault(ReadStatus status, const std::string& why);
  bool decode(Record& record);
  bool next_of_fold(Record& record);
  bool take_change();
  bool apply_miss(FoldSlot& s, uint32_t& answer);
  void sync_quick();
  void set_quick();
  bool fold_answer_change(int32_t& result);

  static constexpr size_t kInputBytes = 64 * 1024;
  std::FILE* in_ = nullptr;     // the file read, or null: input_ holds it all
  std::vector<uint8_t> input_;  // bytes of the file at hand
  size_t pos_ = 0;              // the next of them
  int read_error_ = 0;
  bool at_end_ = false;
  const Codec* codec_ = nullptr;  // null: chunks this build cannot read
  uint16_t flags_ = 0;
  void* dctx_ = nullptr;
  std::vector<uint8_t> chunk_;
  size_t rec_ = 0, rec_end_ = 0;      // record column in chunk_
  size_t time_ = 0, time_end_ = 0;    // time column in chunk_
  size_t value_ = 0, value_end_ = 0;  // value column in chunk_ (version 2)
  uint16_t version_ = 0;
  History history_;
  // The fold being read: as the writer's, and the next change of an
  // answer: after `unchanged` more calls (version 2: calls with an
  // answer), by `change` more than the slot expects.
  FoldSlot fold_[kMaxPeriod];
  unsigned fold_period_ = 0;
  FoldSlot* at_ = &fold_[0];
  // fold_answer(): answering, its calls left before a change or the
  // fold's last call, as many when it was set, and all it answered before.
  bool quick_ = false;
  uint64_t quick_left_ = 0;
  uint64_t quick_set_ = 0;
  uint64_t quick_answered_ = 0;
  uint64_t fold_left_ = 0;
  uint64_t fold_total_ = 0;  // the calls of the fold; calls_ counts those before it
  uint64_t fold_changes_left_ = 0;
  bool change_ready_ = false;
  uint64_t unchanged_ = 0;
  uint32_t change_ = 0;
  std::vector<std::pair<std::string, std::string>> info_;
  ReadStatus status_ = ReadStatus::Ok;
  std::string what_;
  uint64_t calls_ = 0;
  uint64_t last_time_ = 0;
  int32_t last_tick_ = 0;
  bool ended_ = false;
};

}  // namespace record
