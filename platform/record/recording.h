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

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace record {

struct Codec;

constexpr char kMagic[8] = {'R', 'E', 'G', 'I', 'O', 'R', 'E', 'C'};
constexpr uint16_t kVersion = 1;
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

// Writes a recording: runs of identical calls are folded as they come, a
// chunk is compressed when it is full, the end record is written by
// finish(). Every failure is kept in error() and ends the recording; the
// caller goes on without it.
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

  // One call, made at time_us (microseconds since the recording began; taken
  // only when the call starts a new record). Block reads pass their buffer.
  void add(const Call& call, const void* block, uint64_t (*now_us)());
  // A signal during the call `during` (kind Signal: between calls; `own`:
  // one the program raised itself, which it raises again in a replay).
  void add_signal(int sig, const Call& during, uint64_t time_us, bool own = false);
  // The end record, the last chunk, the file closed.
  void finish(uint64_t time_us);
  // Calls recorded so far.
  uint64_t calls() const { return calls_; }

 private:
  uint64_t stamp(Kind kind, uint64_t (*now_us)());
  void flush_pending();
  void encode(const Call& call, uint64_t count, uint64_t time_us, const void* block);
  void write_chunk();
  void fail(const std::string& why);

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string error_;
  const Codec* codec_ = nullptr;
  void* cctx_ = nullptr;
  std::vector<uint8_t> records_;
  std::vector<uint8_t> times_;
  std::vector<uint8_t> out_;
  Call pending_{};
  uint64_t pending_count_ = 0;
  uint64_t pending_time_ = 0;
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
  uint64_t calls() const { return calls_; }
  bool ended() const { return ended_; }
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
  size_t rec_ = 0, rec_end_ = 0;    // record column in chunk_
  size_t time_ = 0, time_end_ = 0;  // time column in chunk_
  std::vector<std::pair<std::string, std::string>> info_;
  ReadStatus status_ = ReadStatus::Ok;
  std::string what_;
  uint64_t calls_ = 0;
  uint64_t last_time_ = 0;
  int32_t last_tick_ = 0;
  bool ended_ = false;
};

}  // namespace record
