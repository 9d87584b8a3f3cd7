// The recording driver library: libregio32.so (Regio32.dll on Windows) that
// stands in front of the real driver library, forwards every call to it
// unchanged and records the call, its arguments, its answer and the time.
//
//   REGIO_RECORD         the recording to write; unset or empty:
//                        <program>-<yyyymmdd>-<hhmmss>.regrec in the working folder;
//                        "off": nothing recorded, every call passed straight on
//                        (a library installed for good in front of the real
//                        one, switched on per run)
//   REGIO_RECORD_DRIVER  the real library; unset or empty: libregio32.so in
//                        ../lib beside this library (the bench of the build
//                        tree) on Linux, Regio32_real.dll beside this DLL on
//                        Windows
//
// Whatever happens to the recording, the program sees what the real library
// answers: a recording that cannot be written is reported once on stderr
// and the calls go on unrecorded. The bench's tick (Regio_Tick_ms) is
// forwarded and recorded too; where the real library has none, the
// platform's tick is read here, as the program would read it, so that the
// replay knows every time the program saw.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "record_platform.h"
#include "recording.h"
#include "regio32.h"

namespace {

using record::Call;
using record::Kind;

constexpr int32_t kNoDriver = -1;

// What a program is answered where the real library cannot be loaded: no
// driver, and registers that read all ones.
int32_t REGIO_CALL no_open(int32_t*) { return kNoDriver; }
int32_t REGIO_CALL no_start(int32_t, int32_t, int32_t*) { return kNoDriver; }
int32_t REGIO_CALL no_stop(int32_t) { return kNoDriver; }
int32_t REGIO_CALL no_close() { return kNoDriver; }
int32_t REGIO_CALL no_read_byte(int32_t, int32_t) { return 0xFF; }
void REGIO_CALL no_write(int32_t, int32_t, int32_t) {}
int32_t REGIO_CALL no_read_word(int32_t, int32_t) { return 0xFFFF; }
void REGIO_CALL no_read_byte_block(int32_t, int32_t, int32_t count, uint8_t* buffer) {
  if (buffer != nullptr && count > 0) std::memset(buffer, 0xFF, static_cast<size_t>(count));
}
void REGIO_CALL no_read_word_block(int32_t, int32_t, int32_t count, uint16_t* buffer) {
  if (buffer != nullptr && count > 0) std::memset(buffer, 0xFF, static_cast<size_t>(count) * 2);
}
// A real library without the bench's tick: the platform's, as the program reads it.
uint32_t REGIO_CALL platform_tick() { return record_platform::tick(); }

// The calls forwarded, resolved once at the start: every pointer is set, so
// that a call makes no check of its own on the way.
struct Real {
  int32_t(REGIO_CALL* open)(int32_t*) = no_open;
  int32_t(REGIO_CALL* start)(int32_t, int32_t, int32_t*) = no_start;
  int32_t(REGIO_CALL* stop)(int32_t) = no_stop;
  int32_t(REGIO_CALL* close)() = no_close;
  int32_t(REGIO_CALL* read_byte)(int32_t, int32_t) = no_read_byte;
  void(REGIO_CALL* write_byte)(int32_t, int32_t, int32_t) = no_write;
  int32_t(REGIO_CALL* read_word)(int32_t, int32_t) = no_read_word;
  void(REGIO_CALL* write_word)(int32_t, int32_t, int32_t) = no_write;
  void(REGIO_CALL* read_byte_block)(int32_t, int32_t, int32_t, uint8_t*) = no_read_byte_block;
  void(REGIO_CALL* read_word_block)(int32_t, int32_t, int32_t, uint16_t*) = no_read_word_block;
  uint32_t(REGIO_CALL* tick)() = platform_tick;
};

// Where the program is, for a signal: one word, set by a register call
// once on its way into the real library, once on its way out and once at
// its end. Other than these two, it is the address of the Slot that says
// which register call or tick is in the real library.
constexpr uintptr_t kBetweenCalls = 0;  // or in a control call or block read: `current` says which
constexpr uintptr_t kInWriter = 1;      // a signal now is put off until the record is whole

struct State {
  bool started = false;
  Real real;
  record::Writer writer;
  bool recording = false;             // the writer was opened
  bool passing = false;               // nothing is recorded (switched off, or failed): calls go straight on
  bool reported = false;              // the one line on a failed recording
  std::atomic<int> put_off{0};        // a signal put off: it came inside the writer or a register call
  volatile sig_atomic_t raising = 0;  // raising it again
  const Call* current = nullptr;      // the control call or block read in progress, for a signal
  record::Slot asked;                 // a register call or tick in progress outside a fold, for a signal
  std::atomic<uintptr_t> where{kBetweenCalls};
  std::chrono::steady_clock::time_point began;
  std::string path;
};

State g;

uint64_t now_us() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - g.began).count());
}

void report(const std::string& line) {
  const std::string text = "regio32 record: " + line + "\n";
  record_platform::write_error(text.data(), text.size());
}

// One line, once, on a recording that failed: while the program runs, it
// goes on unrecorded; at its end, the recording stops where it failed.
void report_recording_failure(const char* consequence = "the program goes on unrecorded") {
  if (g.reported || g.writer.error().empty()) return;
  g.reported = true;
  report(g.path + ": the recording cannot be written (" + g.writer.error() + "); " + consequence);
}

constexpr const char* kCutShort = "the recording is cut short";

// An ending signal, noted in the recording; where it ends the program, the
// recording is completed before the signal takes its course. One that comes
// inside the writer is put off until the writer is done with its record:
// the handler returns, and leave() raises it again.
//
// One that comes in a register call and does not end the program is put
// off the same way: the call comes back at once, and the program takes
// the signal between it and its next call, as the recording says.
bool on_signal(int sig, bool own, bool ends) {
  const uintptr_t where = g.where.load(std::memory_order_relaxed);
  if (where == kInWriter || (where != kBetweenCalls && !ends)) {
    g.put_off.store(sig, std::memory_order_relaxed);
    return false;
  }
  Call during{.kind = Kind::Signal};
  if (g.current != nullptr) {
    during = *g.current;
  } else if (where != kBetweenCalls) {
    const auto* asked = reinterpret_cast<const record::Slot*>(where);
    during = Call{.kind = asked->kind, .a = asked->a, .b = asked->b, .c = asked->c};
  }
  g.writer.add_signal(sig, during, now_us(), own && during.kind == Kind::Signal && g.raising == 0);
  if (ends) {
    g.writer.finish(now_us());
    report_recording_failure(kCutShort);
  }
  return true;
}

// Out of the writer: a signal put off comes now. The call it came in is
// recorded and answered: it is one between that call and the next.
void raise_put_off() {
  const int sig = g.put_off.load(std::memory_order_relaxed);
  g.put_off.store(0, std::memory_order_relaxed);
  g.current = nullptr;
  g.raising = 1;
  raise(sig);
  g.raising = 0;
}

bool put_off() { return g.put_off.load(std::memory_order_relaxed) != 0; }

void raise_if_put_off() {
  if (put_off()) [[unlikely]]
    raise_put_off();
}

// ------------------------------------------------------------ start and end

// The word that says where the program is, set where the compiler keeps it:
// after what comes before, before what comes after.
void set_where(uintptr_t where) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g.where.store(where, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void at_exit() {
  set_where(kInWriter);
  g.writer.finish(now_us());
  set_where(kBetweenCalls);
  report_recording_failure(kCutShort);
  raise_if_put_off();
}

std::string default_recording(const std::string& program) {
  const std::time_t now = std::time(nullptr);
  char stamp[32] = "";
  if (const std::tm* t = std::localtime(&now)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", t);
  return program + "-" + stamp + ".regrec";
}

std::string utc_date() {
  const std::time_t now = std::time(nullptr);
  char stamp[32] = "";
  if (const std::tm* t = std::gmtime(&now)) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", t);
  return stamp;
}

// The call that tells a recording library from a driver: one installed in
// front of a copy of itself would call itself for ever.
constexpr const char* kMarker = "Regio_Recording";

template <typename F>
F find(void* lib, const char* name) {
  return reinterpret_cast<F>(record_platform::find(lib, name));
}

void load_real(const std::string& path) {
  std::string why;
  void* const lib = record_platform::load(path, why);
  if (lib == nullptr) {
    report(path + ": cannot load the driver library (" + why + ")");
    return;
  }
  if (record_platform::find(lib, kMarker) != nullptr) {
    report(path + ": cannot load the driver library (that is a recording library, not the driver)");
    return;
  }
  Real r;
  r.open = find<decltype(r.open)>(lib, "Open_Driver");
  r.start = find<decltype(r.start)>(lib, "Start_Driver");
  r.stop = find<decltype(r.stop)>(lib, "Stop_Driver");
  r.close = find<decltype(r.close)>(lib, "Close_Driver");
  r.read_byte = find<decltype(r.read_byte)>(lib, "ReadByte");
  r.write_byte = find<decltype(r.write_byte)>(lib, "WriteByte");
  r.read_word = find<decltype(r.read_word)>(lib, "ReadWord");
  r.write_word = find<decltype(r.write_word)>(lib, "WriteWord");
  r.read_byte_block = find<decltype(r.read_byte_block)>(lib, "ReadByteBlock");
  r.read_word_block = find<decltype(r.read_word_block)>(lib, "ReadWordBlock");
  r.tick = find<decltype(r.tick)>(lib, "Regio_Tick_ms");
  if (r.tick == nullptr) r.tick = platform_tick;
  const bool loaded = r.open && r.start && r.stop && r.close && r.read_byte && r.write_byte && r.read_word &&
                      r.write_word && r.read_byte_block && r.read_word_block;
  if (!loaded) {
    report(path + ": not a driver library (one of the ten calls is missing)");
    g.real.tick = r.tick;  // the others answer as no driver
    return;
  }
  g.real = r;
}

// REGIO_RECORD's value that switches recording off.
constexpr const char* kOff = "off";

[[gnu::noinline, gnu::cold]] void start() {
  g.started = true;
  set_where(kInWriter);
  g.began = std::chrono::steady_clock::now();
  const char* driver = std::getenv("REGIO_RECORD_DRIVER");
  const std::string driver_path = driver != nullptr && *driver != '\0' ? driver : record_platform::default_driver();
  load_real(driver_path);

  std::vector<std::pair<std::string, std::string>> info;
  record_platform::program_and_args(info);
  info.emplace_back("driver", driver_path);
  info.emplace_back("date", utc_date());
  info.emplace_back("system", record_platform::kSystem);
  const char* path = std::getenv("REGIO_RECORD");
  if (path != nullptr && std::strcmp(path, kOff) == 0) {
    g.passing = true;
    set_where(kBetweenCalls);  // no file, no hooks: the writer stays closed and drops every call
    return;
  }
  g.path = path != nullptr && *path != '\0' ? path : default_recording(info[0].second);
  // The hooks first: a signal while the header is written is put off.
  record_platform::install_signal_hooks(on_signal);
  g.recording = g.writer.open(g.path, info);
  report_recording_failure();
  std::atexit(at_exit);
  set_where(kBetweenCalls);
}

inline void enter(const Call& call) {
  if (!g.started) [[unlikely]]
    start();
  g.current = &call;
}

inline void leave(const Call& call, const void* block = nullptr) {
  set_where(kInWriter);
  g.writer.add(call, block, now_us);
  set_where(kBetweenCalls);
  raise_if_put_off();
  g.current = nullptr;
  if (!g.writer.active()) [[unlikely]]
    report_recording_failure();
}

// The real library's answer to a register call or tick (a write: 0).
int32_t forward(Kind kind, int32_t a, int32_t b, int32_t c) {
  switch (kind) {
    case Kind::ReadByte: return g.real.read_byte(a, b);
    case Kind::WriteByte: g.real.write_byte(a, b, c); return 0;
    case Kind::ReadWord: return g.real.read_word(a, b);
    case Kind::WriteWord: g.real.write_word(a, b, c); return 0;
    default: return static_cast<int32_t>(g.real.tick());
  }
}

// A register call or tick that does not go on the fold under way (or the
// first call, or a run that records nothing): a record, or a fold, of its own.
[[gnu::noinline]] int32_t register_call_slow(Kind kind, int32_t a, int32_t b, int32_t c) {
  if (!g.started) [[unlikely]]
    start();
  if (!g.writer.active()) {
    report_recording_failure();
    g.passing = true;
    return forward(kind, a, b, c);
  }
  g.asked = record::as_recorded(record::Slot{kind, a, b, c, 0});
  set_where(reinterpret_cast<uintptr_t>(&g.asked));
  const int32_t result = forward(kind, a, b, c);
  set_where(kInWriter);
  g.writer.add_register(kind, a, b, c, result, now_us);
  set_where(kBetweenCalls);
  raise_if_put_off();
  if (!g.writer.active()) [[unlikely]]
    report_recording_failure();
  return result;
}

// The end of a register call whose answer its fold did not expect.
[[gnu::noinline]] int32_t register_call_missed(record::FoldSlot* s, uint32_t miss, int32_t result) {
  g.writer.missed(s, miss);
  set_where(kBetweenCalls);
  raise_if_put_off();
  return result;
}

// The end of a register call that a signal came in.
[[gnu::noinline, gnu::cold]] int32_t register_call_put_off(int32_t result) {
  raise_put_off();
  return result;
}

// A register call or tick: the hot path. Nearly every call goes on the fold
// under way; its slot says what the call asks, for a signal during it. What
// is rare goes to functions of its own, so that this path keeps no more
// than the slot and the answer.
template <Kind kind, typename Forward>
[[gnu::always_inline]] inline int32_t register_call(int32_t a, int32_t b, int32_t c, Forward call) {
  record::FoldSlot* const s = g.writer.expects<kind>(a, b, c);
  if (s == nullptr) [[unlikely]] {
    if (g.passing) return call();
    return register_call_slow(kind, a, b, c);
  }
  set_where(reinterpret_cast<uintptr_t>(&s->slot));
  const int32_t result = call();
  set_where(kInWriter);
  if (const uint32_t miss = g.writer.took(s, result); miss != 0) [[unlikely]]
    return register_call_missed(s, miss, result);
  set_where(kBetweenCalls);
  if (put_off()) [[unlikely]]
    return register_call_put_off(result);
  return result;
}

}  // namespace

REGIO_EXPORT int32_t REGIO_CALL Open_Driver(int32_t* device_table) {
  Call c{.kind = Kind::OpenDriver, .null = device_table == nullptr};
  enter(c);
  c.result = g.real.open(device_table);
  if (device_table != nullptr) std::memcpy(c.table, device_table, sizeof c.table);
  leave(c);
  return c.result;
}

REGIO_EXPORT int32_t REGIO_CALL Start_Driver(int32_t slot, int32_t mode, int32_t* io_base) {
  Call c{.kind = Kind::StartDriver, .null = io_base == nullptr, .a = slot, .b = mode};
  enter(c);
  c.result = g.real.start(slot, mode, io_base);
  if (io_base != nullptr) c.out = *io_base;
  leave(c);
  return c.result;
}

REGIO_EXPORT int32_t REGIO_CALL Stop_Driver(int32_t io_base) {
  Call c{.kind = Kind::StopDriver, .a = io_base};
  enter(c);
  c.result = g.real.stop(io_base);
  leave(c);
  return c.result;
}

REGIO_EXPORT int32_t REGIO_CALL Close_Driver(void) {
  Call c{.kind = Kind::CloseDriver};
  enter(c);
  c.result = g.real.close();
  leave(c);
  return c.result;
}

REGIO_EXPORT int32_t REGIO_CALL ReadByte(int32_t io_base, int32_t offset) {
  return register_call<Kind::ReadByte>(io_base, offset, 0, [=] { return g.real.read_byte(io_base, offset); });
}

REGIO_EXPORT void REGIO_CALL WriteByte(int32_t io_base, int32_t offset, int32_t value) {
  register_call<Kind::WriteByte>(io_base, offset, value, [=] {
    g.real.write_byte(io_base, offset, value);
    return 0;
  });
}

REGIO_EXPORT int32_t REGIO_CALL ReadWord(int32_t io_base, int32_t offset) {
  return register_call<Kind::ReadWord>(io_base, offset, 0, [=] { return g.real.read_word(io_base, offset); });
}

REGIO_EXPORT void REGIO_CALL WriteWord(int32_t io_base, int32_t offset, int32_t value) {
  register_call<Kind::WriteWord>(io_base, offset, value, [=] {
    g.real.write_word(io_base, offset, value);
    return 0;
  });
}

REGIO_EXPORT void REGIO_CALL ReadByteBlock(int32_t io_base, int32_t offset, int32_t count, uint8_t* buffer) {
  Call c{.kind = Kind::ReadByteBlock, .null = buffer == nullptr, .a = io_base, .b = offset, .c = count};
  enter(c);
  g.real.read_byte_block(io_base, offset, count, buffer);
  leave(c, buffer);
}

REGIO_EXPORT void REGIO_CALL ReadWordBlock(int32_t io_base, int32_t offset, int32_t count, uint16_t* buffer) {
  Call c{.kind = Kind::ReadWordBlock, .null = buffer == nullptr, .a = io_base, .b = offset, .c = count};
  enter(c);
  g.real.read_word_block(io_base, offset, count, buffer);
  leave(c, buffer);
}

REGIO_EXPORT uint32_t REGIO_CALL Regio_Tick_ms(void) {
  return static_cast<uint32_t>(register_call<Kind::Tick>(0, 0, 0, [] { return static_cast<int32_t>(g.real.tick()); }));
}

// Says "a recording library" (and its format) to a recording library that
// is given this one as its driver.
REGIO_EXPORT uint32_t REGIO_CALL Regio_Recording(void) { return record::kVersion; }
