// The replay driver library: libregio32.so that answers every call from a
// recording (REGIO_REPLAY) instead of boards, so that the program runs as it
// ran when it was recorded: the same answers, the same ticks, the same
// signal at the same call.
//
// Where the program asks for something else than the recording holds
// (another call, offset, written value or count, or it ends early), the
// replay stops it with one line on stderr naming the call's number, what
// was recorded and what was asked, and exit status 97. A recording that is
// missing, no recording, cut short or corrupted stops it at the first call
// it cannot answer with one line and exit status 98.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "recording.h"
#include "regio32.h"

#define REGIO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using record::Call;
using record::Kind;

struct State {
  bool started = false;
  bool broken = false;  // the reader failed: the next call cannot be answered
  record::Reader reader;
  record::Record rec;    // the record that answers the next call
  uint64_t left = 0;     // calls of rec still to answer
  bool used_up = false;  // rec is answered, and the reader is inside a fold
  uint64_t number = 0;   // calls asked so far, but those the reader answered alone (number())
  std::string path;
};

State g;

// The calls asked so far.
uint64_t number() { return g.number + g.reader.quick_answered(); }

[[noreturn]] void stop(int status, const std::string& line) {
  std::fflush(nullptr);  // the program's output up to here
  std::fprintf(stderr, "regio32 replay: %s\n", line.c_str());
  std::fflush(stderr);
  _exit(status);
}

[[noreturn]] void bad_recording() { stop(record::kExitBadRecording, g.path + ": " + g.reader.what()); }

// What the recording holds for the call asked now.
std::string recorded_text() {
  if (g.rec.call.kind == Kind::End) return "the program's end";
  if (g.rec.signal != 0) return record::request_text(g.rec.call);  // the call a signal came in
  return record::call_line(g.rec.call);
}

[[noreturn]] void depart(const std::string& asked) {
  stop(record::kExitDeparture,
       "call " + std::to_string(number()) + ": recorded " + recorded_text() + ", asked " + asked);
}

void advance() {
  if (!g.reader.next(g.rec)) {
    g.broken = true;
    return;
  }
  g.left = g.rec.count;
}

// A signal that came between calls is raised when the program makes its
// next call, or ends: what it printed before the signal is printed again.
void raise_signals_between() {
  while (!g.broken && g.rec.call.kind == Kind::Signal) {
    const int sig = g.rec.own ? 0 : g.rec.signal;  // one of its own the program raises again
    advance();
    if (sig != 0) raise(sig);
  }
}

// Inside a fold the reader answers the calls itself (fold_answer) and the
// record at hand is left used up; a call it does not answer takes the next
// record here.
void take_record() {
  if (!g.used_up) return;
  g.used_up = false;
  advance();
}

void at_exit() {
  ++g.number;
  take_record();
  raise_signals_between();
  if (g.broken) bad_recording();
  if (g.rec.call.kind == Kind::End) return;
  stop(record::kExitDeparture,
       "call " + std::to_string(number()) + ": recorded " + recorded_text() + ", but the program ended");
}

[[gnu::noinline, gnu::cold]] void start() {
  g.started = true;
  const char* path = std::getenv("REGIO_REPLAY");
  if (path == nullptr || *path == '\0') stop(record::kExitBadRecording, "REGIO_REPLAY names no recording");
  g.path = path;
  if (!g.reader.open_file(g.path)) bad_recording();
  advance();
  std::atexit(at_exit);
}

// The record that answers this call; its answer is taken before done().
const record::Record& answer(const Call& asked) {
  if (!g.started) [[unlikely]]
    start();
  ++g.number;
  take_record();
  raise_signals_between();
  for (;;) {
    if (g.broken) bad_recording();
    if (g.rec.call.kind == Kind::End) depart(record::request_text(asked));
    if (g.rec.signal != 0) {  // a signal during this call
      if (!record::same_request(g.rec.call, asked)) depart(record::request_text(asked));
      const int sig = g.rec.signal;
      advance();
      raise(sig);
      continue;
    }
    if (!record::same_request(g.rec.call, asked)) depart(record::request_text(asked));
    return g.rec;
  }
}

void done() {
  if (--g.left > 0) return;
  if (g.reader.in_fold()) {
    g.used_up = true;
    g.reader.resume_quick();
    return;
  }
  advance();
}

// A register call or tick: inside a fold, answered by the reader alone.
template <Kind kind>
inline int32_t answer_register(int32_t a, int32_t b, int32_t c) {
  int32_t result = 0;
  if (g.reader.fold_answer<kind>(a, b, c, result)) [[likely]]
    return result;
  result = answer(Call{.kind = kind, .a = a, .b = b, .c = c}).call.result;
  done();
  return result;
}

}  // namespace

REGIO_EXPORT int32_t REGIO_CALL Open_Driver(int32_t* device_table) {
  const record::Record& r = answer(Call{.kind = Kind::OpenDriver, .null = device_table == nullptr});
  if (device_table != nullptr) std::memcpy(device_table, r.call.table, sizeof r.call.table);
  const int32_t result = r.call.result;
  done();
  return result;
}

REGIO_EXPORT int32_t REGIO_CALL Start_Driver(int32_t slot, int32_t mode, int32_t* io_base) {
  const record::Record& r = answer(Call{.kind = Kind::StartDriver, .null = io_base == nullptr, .a = slot, .b = mode});
  if (io_base != nullptr) *io_base = r.call.out;
  const int32_t result = r.call.result;
  done();
  return result;
}

REGIO_EXPORT int32_t REGIO_CALL Stop_Driver(int32_t io_base) {
  const int32_t result = answer(Call{.kind = Kind::StopDriver, .a = io_base}).call.result;
  done();
  return result;
}

REGIO_EXPORT int32_t REGIO_CALL Close_Driver(void) {
  const int32_t result = answer(Call{.kind = Kind::CloseDriver}).call.result;
  done();
  return result;
}

REGIO_EXPORT int32_t REGIO_CALL ReadByte(int32_t io_base, int32_t offset) {
  return answer_register<Kind::ReadByte>(io_base, offset, 0);
}

REGIO_EXPORT void REGIO_CALL WriteByte(int32_t io_base, int32_t offset, int32_t value) {
  answer_register<Kind::WriteByte>(io_base, offset, value);
}

REGIO_EXPORT int32_t REGIO_CALL ReadWord(int32_t io_base, int32_t offset) {
  return answer_register<Kind::ReadWord>(io_base, offset, 0);
}

REGIO_EXPORT void REGIO_CALL WriteWord(int32_t io_base, int32_t offset, int32_t value) {
  answer_register<Kind::WriteWord>(io_base, offset, value);
}

REGIO_EXPORT void REGIO_CALL ReadByteBlock(int32_t io_base, int32_t offset, int32_t count, uint8_t* buffer) {
  const Call asked{.kind = Kind::ReadByteBlock, .null = buffer == nullptr, .a = io_base, .b = offset, .c = count};
  const record::Record& r = answer(asked);
  if (const size_t n = record::block_bytes(asked); n > 0) std::memcpy(buffer, r.block, n);
  done();
}

REGIO_EXPORT void REGIO_CALL ReadWordBlock(int32_t io_base, int32_t offset, int32_t count, uint16_t* buffer) {
  const Call asked{.kind = Kind::ReadWordBlock, .null = buffer == nullptr, .a = io_base, .b = offset, .c = count};
  const record::Record& r = answer(asked);
  const uint8_t* bytes = r.block;
  for (size_t i = 0; i < record::block_bytes(asked) / 2; ++i)
    buffer[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  done();
}

REGIO_EXPORT uint32_t REGIO_CALL Regio_Tick_ms(void) {
  return static_cast<uint32_t>(answer_register<Kind::Tick>(0, 0, 0));
}
