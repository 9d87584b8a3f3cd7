// The recording format's folds: call sequences written by record::Writer
// and read back by record::Reader, once record by record with next(), once
// as the replay library reads them (fold_answer() inside a fold, next()
// where it declines). Every call must come back as it went in, with the
// same answer, and the reader's counts must agree with the calls answered.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zstd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "quick_paths.h"
#include "recording.h"

namespace {

using record::Call;
using record::Kind;

// One step of a program's run: a call, or (signal != 0) a signal that came
// during the call (kind Signal: between calls).
struct Event {
  Call call;
  int signal = 0;
  std::vector<uint8_t> block = {};  // a block read's contents
};

constexpr int32_t kBase = 0xD000;

Event read_byte(int32_t offset, int32_t value) {
  return {.call = {.kind = Kind::ReadByte, .a = kBase, .b = offset, .result = value}};
}
Event read_word(int32_t offset, int32_t value) {
  return {.call = {.kind = Kind::ReadWord, .a = kBase, .b = offset, .result = value}};
}
Event write_byte(int32_t offset, int32_t value) {
  return {.call = {.kind = Kind::WriteByte, .a = kBase, .b = offset, .c = value}};
}
Event tick(uint32_t ms) { return {.call = {.kind = Kind::Tick, .result = static_cast<int32_t>(ms)}}; }
Event signal_between(int sig) { return {.call = {.kind = Kind::Signal}, .signal = sig}; }

bool is_register(Kind kind) { return (kind >= Kind::ReadByte && kind <= Kind::WriteWord) || kind == Kind::Tick; }

// ---------------------------------------------------------------- the cases

// Status read and a tick that counts by 1 per lap; the status changes once.
std::vector<Event> status_poll() {
  std::vector<Event> run;
  for (uint32_t lap = 0; lap < 3000; ++lap) {
    run.push_back(read_byte(0x02, 0x00));
    run.push_back(tick(1000 + lap));
  }
  run.push_back(read_byte(0x02, 0x80));
  run.push_back(tick(4000));
  return run;
}

// A board memory drained word by word: status, data, tick per word; the
// data counts 0x1000..0x1007, then jumps to 0x2000..0x2007, and so on.
std::vector<Event> drain(int words) {
  std::vector<Event> run;
  for (int i = 0; i < words; ++i) {
    run.push_back(read_byte(0x02, 0x01));
    run.push_back(read_word(0x0A, 0x1000 * (i / 8 + 1) + i % 8));
    run.push_back(tick(5000));
  }
  return run;
}

// A memory read a byte at a time, as the HM boards' self-tests do: the data
// register twice (the low byte counting, the high byte standing), the
// status, the tick.
std::vector<Event> byte_pairs(int words) {
  std::vector<Event> run;
  for (int i = 0; i < words; ++i) {
    run.push_back(read_byte(0x00, i % 256));
    run.push_back(read_byte(0x00, 0x40));
    run.push_back(read_byte(0x05, 0x01));
    run.push_back(tick(85486));
  }
  return run;
}

// A counter that counts, stops for a while, and restarts from 0, twice.
std::vector<Event> counter_stops() {
  std::vector<Event> run;
  for (int round = 0; round < 2; ++round) {
    for (int32_t v = 0; v < 200; ++v) run.push_back(read_word(0x04, v));
    for (int k = 0; k < 100; ++k) run.push_back(read_word(0x04, 199));
  }
  for (int32_t v = 0; v < 50; ++v) run.push_back(read_word(0x04, v * 2));
  return run;
}

// Answers with no pattern, from a fixed generator.
uint32_t g_noise = 12345;
int32_t noise() {
  g_noise = g_noise * 1103515245u + 12345u;
  return static_cast<int32_t>(g_noise ^ (g_noise >> 13));
}
std::vector<Event> noisy(int calls) {
  g_noise = 12345;
  std::vector<Event> run;
  for (int i = 0; i < calls; ++i) run.push_back(read_word(0x06, noise()));
  return run;
}
std::vector<Event> noise_with_status() {
  g_noise = 777;
  std::vector<Event> run;
  for (int i = 0; i < 2000; ++i) {
    run.push_back(read_byte(0x02, noise() & 0x3));
    run.push_back(read_word(0x06, noise()));
  }
  return run;
}

// A write in the pattern: start a conversion, read the status, read the
// value; the value counts, the status changes now and then.
std::vector<Event> writes_in_fold() {
  std::vector<Event> run;
  for (int i = 0; i < 1500; ++i) {
    run.push_back(write_byte(0x00, 0x81));
    run.push_back(read_byte(0x02, i % 100 == 99 ? 0x40 : 0x00));
    run.push_back(read_word(0x0A, 0x100 + i));
  }
  return run;
}

// One call repeated: counts by 3, with a few jumps.
std::vector<Event> period_one() {
  std::vector<Event> run;
  int32_t v = 7;
  for (int i = 0; i < 5000; ++i) {
    v += i % 1000 == 999 ? -400 : 3;
    run.push_back(read_word(0x04, v));
  }
  return run;
}

// Answers that count across 0xFFFFFFFF to 0: a data counter and the tick.
std::vector<Event> wrapping() {
  std::vector<Event> run;
  for (uint32_t i = 0; i < 64; ++i) {
    run.push_back(read_word(0x0A, static_cast<int32_t>(0xFFFFFFE0u + i)));
    run.push_back(tick(0xFFFFFFF0u + i));
  }
  for (uint32_t i = 0; i < 64; ++i) run.push_back(read_word(0x0C, static_cast<int32_t>(0xFFFFFFC0u - 2 * i)));
  return run;
}

// A poll loop broken by control calls, a block read and signals (between
// calls, during a call), resumed after each; a fold of a single call.
std::vector<Event> broken_and_resumed() {
  std::vector<Event> run;
  run.push_back({.call = {.kind = Kind::OpenDriver, .table = {0, -1, -1, -1, -1, -1, -1, -1}}});
  run.push_back({.call = {.kind = Kind::StartDriver, .a = 0, .b = 2, .out = kBase}});
  uint32_t ms = 100;
  const auto laps = [&](int n) {
    for (int i = 0; i < n; ++i) {
      run.push_back(read_byte(0x02, 0x00));
      run.push_back(tick(ms++));
    }
  };
  laps(300);
  run.push_back({.call = {.kind = Kind::ReadByteBlock, .a = kBase, .b = 0x08, .c = 4}, .block = {1, 2, 3, 4}});
  laps(300);
  run.push_back(signal_between(2));
  laps(300);
  run.push_back({.call = {.kind = Kind::StopDriver, .a = kBase}});
  laps(1);
  run.push_back(signal_between(15));
  laps(2);
  Event during = read_byte(0x02, 0x00);  // a signal during a status read
  during.signal = 10;
  run.push_back(during);
  laps(200);
  run.push_back({.call = {.kind = Kind::StopDriver, .a = kBase}});
  laps(1);
  run.push_back(read_byte(0x02, 0x00));  // a fold of one call
  run.push_back({.call = {.kind = Kind::CloseDriver}});
  return run;
}

// A fold whose misses fill more than one chunk's value column (4 MiB):
// about six bytes a miss, so 900 000 answers that all miss.
std::vector<Event> longer_than_a_chunk() { return noisy(900'000); }

struct Case {
  const char* name;
  std::vector<Event> (*make)();
  double quick_share;  // at least this share of the calls answered by fold_answer()
};

const Case kCases[] = {
    {.name = "status_poll", .make = status_poll, .quick_share = 0.99},
    {.name = "drain", .make = [] { return drain(2000); }, .quick_share = 0.95},
    {.name = "byte_pairs", .make = [] { return byte_pairs(2000); }, .quick_share = 0.95},
    {.name = "counter_stops", .make = counter_stops, .quick_share = 0.95},
    {.name = "noise", .make = [] { return noisy(3000); }, .quick_share = 0},
    {.name = "noise_with_status", .make = noise_with_status, .quick_share = 0},
    {.name = "writes_in_fold", .make = writes_in_fold, .quick_share = 0.95},
    {.name = "period_one", .make = period_one, .quick_share = 0.99},
    {.name = "longer_than_a_chunk", .make = longer_than_a_chunk, .quick_share = 0},
    {.name = "wrapping", .make = wrapping, .quick_share = 0.8},
    {.name = "broken_and_resumed", .make = broken_and_resumed, .quick_share = 0.95},
};

// ---------------------------------------------------------------- writing

uint64_t g_clock = 0;
uint64_t clock_us() { return g_clock += 7; }

std::string scratch(const std::string& name) {
  return testing::TempDir() + "/recording_test-" + std::to_string(getpid()) + "-" + name + ".regrec";
}

// Writes the run; `quick`: register calls as the recording library makes
// them, else all by add().
void write_run(const std::string& path, const std::vector<Event>& run, bool quick) {
  g_clock = 0;
  record::Writer writer;
  ASSERT_TRUE(writer.open(path, {{"program", "recording_test"}})) << writer.error();
  for (const Event& e : run) {
    if (e.signal != 0) {
      writer.add_signal(e.signal, e.call, clock_us());
    } else if (quick && is_register(e.call.kind)) {
      ASSERT_TRUE(quick_paths::add_register(writer, e.call, clock_us));
    } else {
      writer.add(e.call, e.block.data(), clock_us);
    }
  }
  writer.finish(clock_us());
  ASSERT_EQ(writer.error(), "");
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// ---------------------------------------------------------------- reading

std::string text(const Call& c) { return record::call_line(c); }

uint64_t call_count(const std::vector<Event>& run) {
  uint64_t n = 0;
  for (const Event& e : run) n += e.signal == 0 ? 1 : 0;
  return n;
}

// (a) Record by record: every call, signal and the end as they went in.
void read_by_next(const std::string& path, const std::vector<Event>& run) {
  record::Reader reader;
  ASSERT_TRUE(reader.open_file(path)) << reader.what();
  record::Record r;
  uint64_t left = 0;
  size_t at = 0;
  for (const Event& e : run) {
    if (left == 0) {
      ASSERT_TRUE(reader.next(r)) << reader.what() << " at event " << at;
      left = r.signal != 0 ? 1 : r.count;
    }
    --left;
    if (e.signal != 0) {
      ASSERT_EQ(r.signal, e.signal) << "at event " << at;
      ASSERT_TRUE(record::same_request(r.call, e.call)) << "at event " << at;
    } else {
      ASSERT_EQ(r.signal, 0) << "at event " << at;
      ASSERT_TRUE(record::same_call(r.call, e.call))
          << "at event " << at << ": " << text(r.call) << ", wrote " << text(e.call);
      ASSERT_EQ(std::vector<uint8_t>(r.block, r.block + record::block_bytes(r.call)), e.block);
    }
    ++at;
  }
  ASSERT_EQ(left, 0u);
  ASSERT_TRUE(reader.next(r)) << reader.what();
  EXPECT_EQ(r.call.kind, Kind::End);
  EXPECT_EQ(r.total, call_count(run));
  EXPECT_TRUE(reader.ended());
  EXPECT_EQ(reader.calls(), call_count(run));
  EXPECT_EQ(reader.quick_answered(), 0u);
  EXPECT_FALSE(reader.next(r));
  EXPECT_EQ(reader.status(), record::ReadStatus::Ok);
}

// (b) As the replay library reads: a record from next() answers its call;
// once it is answered inside a fold, resume_quick(), and fold_answer()
// answers the calls that follow where it can, next() the others.
struct Replay {
  record::Reader reader;
  record::Record rec;
  uint64_t left = 0;
  bool used_up = false;
  uint64_t answered = 0;
  uint64_t quick = 0;

  void advance() {
    ASSERT_TRUE(reader.next(rec)) << reader.what() << " after call " << answered;
    left = rec.count;
  }
  void take_record() {
    if (!used_up) return;
    used_up = false;
    advance();
  }
  // The calls of the record read but not answered yet.
  uint64_t ahead() const {
    const bool call = rec.signal == 0 && static_cast<uint8_t>(rec.call.kind) <= static_cast<uint8_t>(Kind::Tick);
    return !used_up && call ? left : 0;
  }
  void done() {
    if (--left > 0) return;
    if (reader.in_fold()) {
      used_up = true;
      reader.resume_quick();
      return;
    }
    advance();
  }
};

void read_as_replay(const std::string& path, const std::vector<Event>& run, double quick_share) {
  Replay p;
  ASSERT_TRUE(p.reader.open_file(path)) << p.reader.what();
  ASSERT_NO_FATAL_FAILURE(p.advance());
  for (const Event& e : run) {
    if (e.signal != 0) {  // the replay raises it at the next call
      ASSERT_NO_FATAL_FAILURE(p.take_record());
      ASSERT_TRUE(record::same_request(p.rec.call, e.call)) << "after call " << p.answered;
      ASSERT_EQ(p.rec.signal, e.signal) << "after call " << p.answered;
      ASSERT_NO_FATAL_FAILURE(p.advance());
      continue;
    }
    ++p.answered;
    int32_t result = 0;
    if (is_register(e.call.kind) && quick_paths::fold_answer(p.reader, e.call, result)) {
      ++p.quick;
      ASSERT_EQ(result, e.call.result) << "call " << p.answered << " (fold_answer): wrote " << text(e.call);
    } else {
      ASSERT_NO_FATAL_FAILURE(p.take_record());
      ASSERT_EQ(p.rec.signal, 0) << "call " << p.answered;
      ASSERT_TRUE(record::same_call(p.rec.call, e.call))
          << "call " << p.answered << ": " << text(p.rec.call) << ", wrote " << text(e.call);
      ASSERT_EQ(std::vector<uint8_t>(p.rec.block, p.rec.block + record::block_bytes(p.rec.call)), e.block);
      ASSERT_NO_FATAL_FAILURE(p.done());
    }
    // The reader counts the calls it gave: those answered, and those of
    // the record read ahead (the replay reads the next record at once,
    // but where a fold goes on).
    ASSERT_EQ(p.reader.calls(), p.answered + p.ahead()) << "call " << p.answered;
    ASSERT_EQ(p.reader.quick_answered(), p.quick) << "call " << p.answered;
  }
  ASSERT_NO_FATAL_FAILURE(p.take_record());  // as at the program's exit
  EXPECT_EQ(p.rec.call.kind, Kind::End);
  EXPECT_TRUE(p.reader.ended());
  EXPECT_EQ(p.answered, call_count(run));
  EXPECT_EQ(p.reader.calls(), call_count(run));
  EXPECT_EQ(p.reader.quick_answered(), p.quick);
  EXPECT_EQ(p.reader.status(), record::ReadStatus::Ok);
  EXPECT_GE(static_cast<double>(p.quick), quick_share * static_cast<double>(call_count(run)));
}

// ---------------------------------------------------------------- the file

// A recording's chunks, decompressed (zstd, as written on Linux).
std::vector<std::vector<uint8_t>> chunks(const std::string& path) {
  const std::string file = slurp(path);
  std::vector<std::vector<uint8_t>> out;
  if (file.size() < record::kHeaderSize) return out;
  const auto* p = reinterpret_cast<const uint8_t*>(file.data());
  const uint32_t info = p[12] | p[13] << 8 | p[14] << 16 | static_cast<uint32_t>(p[15]) << 24;
  size_t at = record::kHeaderSize + info;
  while (at < file.size()) {
    const size_t n = ZSTD_findFrameCompressedSize(p + at, file.size() - at);
    if (ZSTD_isError(n)) break;
    std::vector<uint8_t> chunk(16u << 20);
    const size_t got = ZSTD_decompress(chunk.data(), chunk.size(), p + at, n);
    if (ZSTD_isError(got)) break;
    chunk.resize(got);
    out.push_back(std::move(chunk));
    at += n;
  }
  return out;
}

uint64_t varint(const std::vector<uint8_t>& b, size_t& at) {
  uint64_t v = 0;
  for (int shift = 0; at < b.size() && shift < 64; shift += 7) {
    const uint8_t byte = b[at++];
    v |= uint64_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) break;
  }
  return v;
}

// The misses of a recording's folds: the pairs of varints (calls since the
// miss before, the miss) in the chunks' value columns.
uint64_t misses(const std::string& path) {
  uint64_t n = 0;
  for (const std::vector<uint8_t>& c : chunks(path)) {
    size_t at = 0;
    const uint64_t records = varint(c, at);
    const uint64_t times = varint(c, at);
    const uint64_t values = varint(c, at);
    at += records + times;
    EXPECT_EQ(at + values, c.size());
    uint64_t numbers = 0;
    while (at < c.size()) {
      varint(c, at);
      ++numbers;
    }
    EXPECT_EQ(numbers % 2, 0u);
    n += numbers / 2;
  }
  return n;
}

// The bytes of the record column of all chunks.
uint64_t record_bytes(const std::string& path) {
  uint64_t n = 0;
  for (const std::vector<uint8_t>& c : chunks(path)) {
    size_t at = 0;
    n += varint(c, at);
  }
  return n;
}

// ---------------------------------------------------------------- the tests

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Folds : public testing::TestWithParam<Case> {};

TEST_P(Folds, ReadBackByNextAndAsTheReplayReads) {
  const Case& c = GetParam();
  const std::vector<Event> run = c.make();
  const std::string path = scratch(c.name);
  ASSERT_NO_FATAL_FAILURE(write_run(path, run, true));
  {
    SCOPED_TRACE("next() alone");
    read_by_next(path, run);
  }
  {
    SCOPED_TRACE("as the replay reads");
    read_as_replay(path, run, c.quick_share);
  }
  std::remove(path.c_str());
}

// The recording library's quick path (expects, took, missed) writes what
// add() writes.
TEST_P(Folds, QuickPathWritesWhatAddWrites) {
  const Case& c = GetParam();
  const std::vector<Event> run = c.make();
  const std::string quick = scratch(std::string(c.name) + "-quick");
  const std::string plain = scratch(std::string(c.name) + "-plain");
  ASSERT_NO_FATAL_FAILURE(write_run(quick, run, true));
  ASSERT_NO_FATAL_FAILURE(write_run(plain, run, false));
  EXPECT_TRUE(slurp(quick) == slurp(plain));
  std::remove(quick.c_str());
  std::remove(plain.c_str());
}

std::string case_name(const testing::TestParamInfo<Case>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, Folds, testing::ValuesIn(kCases), case_name);

// The fold of 900 000 missed answers is cut where its value column fills a
// chunk, and goes on in the next one.
TEST(FoldFile, FoldLongerThanAChunkSpansChunks) {
  const std::string path = scratch("long");
  ASSERT_NO_FATAL_FAILURE(write_run(path, longer_than_a_chunk(), true));
  EXPECT_GE(chunks(path).size(), 2u);
  EXPECT_EQ(misses(path), 900'000u - 1);  // the first call is a record of its own
  std::remove(path.c_str());
}

// The steps at work: a drain of 100 000 words counts by 1 and jumps by
// 0xFF9 every 8 words. Once the data slot's step is 1, a word of a block
// is no miss; the jump is one, and the words after it count on by the
// step (the jump repeats no change the word before it made). Status and
// tick never change. Without steps every word would be a miss.
TEST(FoldFile, DrainWritesOneMissAJump) {
  constexpr int kWords = 100'000;
  const std::string path = scratch("drain");
  ASSERT_NO_FATAL_FAILURE(write_run(path, drain(kWords), true));
  EXPECT_LE(misses(path), kWords / 8 + 4);
  std::remove(path.c_str());
}

// A loop that reads one register twice folds as the four calls it repeats,
// not as the one call before: one fold (and the calls before it), however
// long the loop. Folds of the second read alone would end at every status
// read: records for every word.
TEST(FoldFile, ABytePairLoopIsOneFold) {
  constexpr int kWords = 10'000;
  const std::string path = scratch("byte-pairs");
  ASSERT_NO_FATAL_FAILURE(write_run(path, byte_pairs(kWords), true));
  EXPECT_LE(record_bytes(path), 64u);
  EXPECT_LE(misses(path), kWords / 256 + 8);  // the low byte wraps every 256 words
  std::remove(path.c_str());
}

}  // namespace
