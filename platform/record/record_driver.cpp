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
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#include "recording.h"
#include "regio32.h"

#ifdef _WIN32
#include <windows.h>
#define REGIO_EXPORT extern "C" __declspec(dllexport)
#else
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>
#define REGIO_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using record::Call;
using record::Kind;

struct Real {
  int32_t(REGIO_CALL* open)(int32_t*) = nullptr;
  int32_t(REGIO_CALL* start)(int32_t, int32_t, int32_t*) = nullptr;
  int32_t(REGIO_CALL* stop)(int32_t) = nullptr;
  int32_t(REGIO_CALL* close)() = nullptr;
  int32_t(REGIO_CALL* read_byte)(int32_t, int32_t) = nullptr;
  void(REGIO_CALL* write_byte)(int32_t, int32_t, int32_t) = nullptr;
  int32_t(REGIO_CALL* read_word)(int32_t, int32_t) = nullptr;
  void(REGIO_CALL* write_word)(int32_t, int32_t, int32_t) = nullptr;
  void(REGIO_CALL* read_byte_block)(int32_t, int32_t, int32_t, uint8_t*) = nullptr;
  void(REGIO_CALL* read_word_block)(int32_t, int32_t, int32_t, uint16_t*) = nullptr;
  uint32_t(REGIO_CALL* tick)() = nullptr;  // the bench's alone
};

struct State {
  bool started = false;
  bool loaded = false;  // the real library and its ten calls
  Real real;
  record::Writer writer;
  bool recording = false;  // the writer was opened
  bool reported = false;   // the one line on a failed recording
  volatile sig_atomic_t busy = 0;
  const Call* current = nullptr;  // the call in progress, for a signal
  std::chrono::steady_clock::time_point began;
  std::string path;
};

State g;

uint64_t now_us() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - g.began).count());
}

void report(const std::string& line) { std::fprintf(stderr, "regio32 record: %s\n", line.c_str()); }

void report_recording_failure() {
  if (g.reported || g.writer.error().empty()) return;
  g.reported = true;
  report(g.path + ": the recording cannot be written (" + g.writer.error() + "); the program goes on unrecorded");
}

// ------------------------------------------------------------ platform side

#ifdef _WIN32
using Library = HMODULE;

std::string own_folder() {
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&own_folder), &self);
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
  std::string text(path, n);
  const size_t slash = text.find_last_of("\\/");
  return slash == std::string::npos ? "." : text.substr(0, slash);
}

std::string default_driver() { return own_folder() + "\\Regio32_real.dll"; }

Library load(const std::string& path, std::string& why) {
  const HMODULE lib = LoadLibraryA(path.c_str());
  if (lib == nullptr) why = "error " + std::to_string(GetLastError());
  return lib;
}

template <typename F>
void find(Library lib, const char* name, F& f) {
  f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}

uint32_t platform_tick() { return GetTickCount(); }

// The program's file name without folder and .exe, and its arguments.
void program_and_args(std::vector<std::pair<std::string, std::string>>& info) {
  char path[MAX_PATH];
  std::string name(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
  name = name.substr(name.find_last_of("\\/") + 1);
  if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0) name.resize(name.size() - 4);
  info.emplace_back("program", name);
  // The command line's words after the program's, quotes taken off.
  const std::string line = GetCommandLineA();
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, in_word = false;
  for (char ch : line) {
    if (ch == '"') {
      quoted = !quoted;
      in_word = true;
    } else if ((ch == ' ' || ch == '\t') && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += ch;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  for (size_t i = 1; i < words.size(); ++i) info.emplace_back("arg", words[i]);
}

const char* kSystem = "windows";
#else
using Library = void*;

std::string own_folder() {
  Dl_info where{};
  if (dladdr(reinterpret_cast<void*>(&own_folder), &where) == 0 || where.dli_fname == nullptr) return ".";
  const std::string path = where.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string default_driver() { return own_folder() + "/../lib/libregio32.so"; }

bool same_file(const std::string& x, const std::string& y) {
  char a[PATH_MAX], b[PATH_MAX];
  return realpath(x.c_str(), a) != nullptr && realpath(y.c_str(), b) != nullptr && std::strcmp(a, b) == 0;
}

Library load(const std::string& path, std::string& why) {
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&own_folder), &self) != 0 && self.dli_fname != nullptr &&
      same_file(path, self.dli_fname)) {
    why = "that is this recording library itself";
    return nullptr;
  }
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) why = dlerror();
  return lib;
}

template <typename F>
void find(Library lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
}

uint32_t platform_tick() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void program_and_args(std::vector<std::pair<std::string, std::string>>& info) {
  std::string text;
  if (std::FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  std::vector<std::string> words;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\0', at);
    words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  const std::string program = words.empty() ? "" : words[0].substr(words[0].rfind('/') + 1);
  info.emplace_back("program", program);
  for (size_t i = 1; i < words.size(); ++i) info.emplace_back("arg", words[i]);
}

const char* kSystem = "linux";
#endif

// ------------------------------------------------------------ signals

// The signals that end a program. The recording notes each and, where it
// ends the program, is completed before the signal takes its course.
#ifdef _WIN32
constexpr int kEndingSignals[] = {SIGINT, SIGTERM};
using Handler = void (*)(int);
Handler g_previous[std::size(kEndingSignals)];

void on_signal(int sig) {
  size_t i = 0;
  while (kEndingSignals[i] != sig) ++i;
  const Call between{.kind = Kind::Signal};
  const bool ends = g_previous[i] == SIG_DFL;
  if (g.busy == 0) {
    g.writer.add_signal(sig, g.current != nullptr ? *g.current : between, now_us());
    if (ends) g.writer.finish(now_us());
  }
  if (ends) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  signal(sig, on_signal);
  g_previous[i](sig);
}

void install_signal_hooks() {
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    const Handler previous = signal(kEndingSignals[i], on_signal);
    if (previous == SIG_ERR) continue;
    if (previous == SIG_IGN) signal(kEndingSignals[i], SIG_IGN);  // it ends nothing
    g_previous[i] = previous;
  }
}
#else
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
struct sigaction g_previous[std::size(kEndingSignals)];

void on_signal(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  size_t i = 0;
  while (kEndingSignals[i] != sig) ++i;
  const struct sigaction& previous = g_previous[i];
  const bool siginfo = (previous.sa_flags & SA_SIGINFO) != 0;
  const bool ends = !siginfo && previous.sa_handler == SIG_DFL;
  if (g.busy == 0) {  // else the signal came inside the writer: what is written stays
    const Call between{.kind = Kind::Signal};
    // raise() or kill() of the program itself, between driver calls
    const bool own = g.current == nullptr && info != nullptr && info->si_pid == getpid() &&
                     (info->si_code == SI_TKILL || info->si_code == SI_USER);
    g.writer.add_signal(sig, g.current != nullptr ? *g.current : between, now_us(), own);
    if (ends) g.writer.finish(now_us());
  }
  errno = saved_errno;
  if (ends) {
    sigaction(sig, &previous, nullptr);
    raise(sig);  // delivered to the default action once this handler returns
  } else if (siginfo) {
    previous.sa_sigaction(sig, info, context);
  } else {
    previous.sa_handler(sig);
  }
}

void install_signal_hooks() {
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    struct sigaction previous {};
    if (sigaction(kEndingSignals[i], nullptr, &previous) != 0) continue;
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) continue;  // it ends nothing
    struct sigaction hook {};
    hook.sa_sigaction = on_signal;
    hook.sa_flags = SA_SIGINFO;
    sigemptyset(&hook.sa_mask);
    g_previous[i] = previous;
    sigaction(kEndingSignals[i], &hook, nullptr);
  }
}
#endif

// ------------------------------------------------------------ start and end

void at_exit() {
  g.busy = 1;
  g.writer.finish(now_us());
  g.busy = 0;
  report_recording_failure();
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

void load_real(const std::string& path) {
  std::string why;
  const Library lib = load(path, why);
  if (lib == nullptr) {
    report(path + ": cannot load the driver library (" + why + ")");
    return;
  }
  Real& r = g.real;
  find(lib, "Open_Driver", r.open);
  find(lib, "Start_Driver", r.start);
  find(lib, "Stop_Driver", r.stop);
  find(lib, "Close_Driver", r.close);
  find(lib, "ReadByte", r.read_byte);
  find(lib, "WriteByte", r.write_byte);
  find(lib, "ReadWord", r.read_word);
  find(lib, "WriteWord", r.write_word);
  find(lib, "ReadByteBlock", r.read_byte_block);
  find(lib, "ReadWordBlock", r.read_word_block);
  find(lib, "Regio_Tick_ms", r.tick);
  g.loaded = r.open && r.start && r.stop && r.close && r.read_byte && r.write_byte && r.read_word && r.write_word &&
             r.read_byte_block && r.read_word_block;
  if (!g.loaded) report(path + ": not a driver library (one of the ten calls is missing)");
}

// REGIO_RECORD's value that switches recording off.
constexpr const char* kOff = "off";

[[gnu::noinline, gnu::cold]] void start() {
  g.started = true;
  g.busy = 1;
  g.began = std::chrono::steady_clock::now();
  const char* driver = std::getenv("REGIO_RECORD_DRIVER");
  const std::string driver_path = driver != nullptr && *driver != '\0' ? driver : default_driver();
  load_real(driver_path);

  std::vector<std::pair<std::string, std::string>> info;
  program_and_args(info);
  info.emplace_back("driver", driver_path);
  info.emplace_back("date", utc_date());
  info.emplace_back("system", kSystem);
  const char* path = std::getenv("REGIO_RECORD");
  if (path != nullptr && std::strcmp(path, kOff) == 0) {
    g.busy = 0;  // no file, no hooks: the writer stays closed and drops every call
    return;
  }
  g.path = path != nullptr && *path != '\0' ? path : default_recording(info[0].second);
  g.recording = g.writer.open(g.path, info);
  report_recording_failure();
  std::atexit(at_exit);
  install_signal_hooks();
  g.busy = 0;
}

inline void enter(const Call& call) {
  if (!g.started) [[unlikely]]
    start();
  g.current = &call;
}

inline void leave(const Call& call, const void* block = nullptr) {
  g.current = nullptr;
  g.busy = 1;
  g.writer.add(call, block, now_us);
  g.busy = 0;
  if (!g.writer.active()) [[unlikely]]
    report_recording_failure();
}

constexpr int32_t kNoDriver = -1;

}  // namespace

REGIO_EXPORT int32_t REGIO_CALL Open_Driver(int32_t* device_table) {
  Call c{.kind = Kind::OpenDriver, .null = device_table == nullptr};
  enter(c);
  c.result = g.loaded ? g.real.open(device_table) : kNoDriver;
  if (device_table != nullptr) std::memcpy(c.table, device_table, sizeof c.table);
  leave(c);
  return c.result;
}

REGIO_EXPORT int32_t REGIO_CALL Start_Driver(int32_t slot, int32_t mode, int32_t* io_base) {
  Call c{.kind = Kind::StartDriver, .null = io_base == nullptr, .a = slot, .b = mode};
  enter(c);
  c.result = g.loaded ? g.real.start(slot, mode, io_base) : kNoDriver;
  if (io_base != nullptr) c.out = *io_base;
  leave(c);
  return c.result;
}

REGIO_EXPORT int32_t REGIO_CALL Stop_Driver(int32_t io_base) {
  Call c{.kind = Kind::StopDriver, .a = io_base};
  enter(c);
  c.result = g.loaded ? g.real.stop(io_base) : kNoDriver;
  leave(c);
  return c.result;
}

REGIO_EXPORT int32_t REGIO_CALL Close_Driver(void) {
  Call c{.kind = Kind::CloseDriver};
  enter(c);
  c.result = g.loaded ? g.real.close() : kNoDriver;
  leave(c);
  return c.result;
}

REGIO_EXPORT int32_t REGIO_CALL ReadByte(int32_t io_base, int32_t offset) {
  Call c{.kind = Kind::ReadByte, .a = io_base, .b = offset};
  enter(c);
  c.result = g.loaded ? g.real.read_byte(io_base, offset) : 0xFF;
  leave(c);
  return c.result;
}

REGIO_EXPORT void REGIO_CALL WriteByte(int32_t io_base, int32_t offset, int32_t value) {
  Call c{.kind = Kind::WriteByte, .a = io_base, .b = offset, .c = value};
  enter(c);
  if (g.loaded) g.real.write_byte(io_base, offset, value);
  leave(c);
}

REGIO_EXPORT int32_t REGIO_CALL ReadWord(int32_t io_base, int32_t offset) {
  Call c{.kind = Kind::ReadWord, .a = io_base, .b = offset};
  enter(c);
  c.result = g.loaded ? g.real.read_word(io_base, offset) : 0xFFFF;
  leave(c);
  return c.result;
}

REGIO_EXPORT void REGIO_CALL WriteWord(int32_t io_base, int32_t offset, int32_t value) {
  Call c{.kind = Kind::WriteWord, .a = io_base, .b = offset, .c = value};
  enter(c);
  if (g.loaded) g.real.write_word(io_base, offset, value);
  leave(c);
}

REGIO_EXPORT void REGIO_CALL ReadByteBlock(int32_t io_base, int32_t offset, int32_t count, uint8_t* buffer) {
  Call c{.kind = Kind::ReadByteBlock, .null = buffer == nullptr, .a = io_base, .b = offset, .c = count};
  enter(c);
  if (g.loaded) {
    g.real.read_byte_block(io_base, offset, count, buffer);
  } else if (buffer != nullptr && count > 0) {
    std::memset(buffer, 0xFF, static_cast<size_t>(count));
  }
  leave(c, buffer);
}

REGIO_EXPORT void REGIO_CALL ReadWordBlock(int32_t io_base, int32_t offset, int32_t count, uint16_t* buffer) {
  Call c{.kind = Kind::ReadWordBlock, .null = buffer == nullptr, .a = io_base, .b = offset, .c = count};
  enter(c);
  if (g.loaded) {
    g.real.read_word_block(io_base, offset, count, buffer);
  } else if (buffer != nullptr && count > 0) {
    std::memset(buffer, 0xFF, static_cast<size_t>(count) * 2);
  }
  leave(c, buffer);
}

REGIO_EXPORT uint32_t REGIO_CALL Regio_Tick_ms(void) {
  Call c{.kind = Kind::Tick};
  enter(c);
  c.result = static_cast<int32_t>(g.real.tick != nullptr ? g.real.tick() : platform_tick());
  leave(c);
  return static_cast<uint32_t>(c.result);
}
