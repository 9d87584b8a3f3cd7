// daq_check's platform side on Windows: LoadLibrary, CreateProcess, a pipe
// read against the clock, the console's Ctrl-C, and code page 932.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform.h"
#include "regio32.h"

namespace daq_check {

namespace {

volatile LONG g_interrupted = 0;  // the console event that stopped the run, + 1; 0: none
volatile LONG g_own_event = 0;    // a Ctrl-C that daq_check sent itself, for a program past its deadline

BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  if (InterlockedExchange(&g_own_event, 0) == 0)
    InterlockedCompareExchange(&g_interrupted, static_cast<LONG>(event) + 1, 0);
  return TRUE;
}

// A variable set to another value (empty: unset) for a while.
class Aside {
 public:
  explicit Aside(const char* name, const char* value = "") : name_(name) {
    if (const char* v = std::getenv(name)) value_ = v;
    _putenv_s(name, value);
  }
  ~Aside() { _putenv_s(name_, value_ ? value_->c_str() : ""); }
  Aside(const Aside&) = delete;
  Aside& operator=(const Aside&) = delete;

 private:
  const char* name_;
  std::optional<std::string> value_;
};

constexpr DWORD kGraceMs = 10'000;

std::string convert(std::string_view text, UINT from, UINT to) {
  if (text.empty()) return "";
  const int wide = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), w.data(), wide);
  const int n = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(to, 0, w.data(), wide, out.data(), n, nullptr, nullptr);
  return out;
}

// A command line that the C runtime splits back into the same arguments.
std::string quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string q = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    q.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    q += c;
  }
  q.append(backslashes * 2, '\\');
  return q + "\"";
}

}  // namespace

Probe probe_boards() {
  Probe probe;
  // a recording Regio32.dll installed for good records the programs, not this look
  const Aside trace("REGIO_TRACE"), clock("REGIO_CLOCK_FILE"), record("REGIO_RECORD", "off");
  const HMODULE lib = LoadLibraryA("Regio32.dll");
  if (lib == nullptr) {
    const DWORD error = GetLastError();
    probe.no_driver = error == ERROR_MOD_NOT_FOUND;
    probe.error = probe.no_driver ? "Regio32.dll not found: install the maker's driver, or for practice put bench\\ on "
                                    "PATH (README.txt, section 6)"
                                  : "cannot load the driver library Regio32.dll (error " + std::to_string(error) + ")";
    return probe;
  }
  using Open = int32_t(REGIO_CALL*)(int32_t*);
  using Start = int32_t(REGIO_CALL*)(int32_t, int32_t, int32_t*);
  using Stop = int32_t(REGIO_CALL*)(int32_t);
  using Close = int32_t(REGIO_CALL*)();
  const auto open = reinterpret_cast<Open>(reinterpret_cast<void*>(GetProcAddress(lib, "Open_Driver")));
  const auto start = reinterpret_cast<Start>(reinterpret_cast<void*>(GetProcAddress(lib, "Start_Driver")));
  const auto stop = reinterpret_cast<Stop>(reinterpret_cast<void*>(GetProcAddress(lib, "Stop_Driver")));
  const auto close = reinterpret_cast<Close>(reinterpret_cast<void*>(GetProcAddress(lib, "Close_Driver")));
  if (open == nullptr || start == nullptr || stop == nullptr || close == nullptr) {
    probe.error = "the driver library lacks Open_Driver, Start_Driver, Stop_Driver or Close_Driver";
    FreeLibrary(lib);
    return probe;
  }
  const char* bench = std::getenv("REGIO_BENCH");
  probe.own_benches = GetProcAddress(lib, "Regio_Tick_ms") != nullptr && (bench == nullptr || *bench == '\0');
  if (!probe.own_benches) list_slots(probe, open, start, stop, close);
  FreeLibrary(lib);
  return probe;
}

namespace {

// What the pipe holds now, without waiting: for a program that has ended
// while something it left behind may still write.
void drain(HANDLE pipe, Run& r, char* chunk, DWORD size, bool show) {
  for (int i = 0; i < 64; ++i) {
    DWORD avail = 0, n = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &avail, nullptr) || avail == 0) return;
    if (!ReadFile(pipe, chunk, avail < size ? avail : size, &n, nullptr) || n == 0) return;
    r.out.append(chunk, n);
    if (show) std::fwrite(chunk, 1, n, stdout);
  }
}

}  // namespace

Run run_program(const std::vector<std::string>& argv, double deadline, const std::string& trace, const Environment& env,
                bool show) {
  using clock = std::chrono::steady_clock;
  Run r;
  const clock::time_point begin = clock::now();
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
    std::fprintf(stderr, "daq_check: cannot start %s (error %lu)\n", argv[0].c_str(), GetLastError());
    r.status = 127;
    return r;
  }
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = write_end;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::string command;
  for (const std::string& a : argv) command += (command.empty() ? "" : " ") + quoted(a);
  _putenv_s("REGIO_TRACE", trace.c_str());  // empty: unset
  PROCESS_INFORMATION pi{};
  std::fflush(stdout);
  // the program inherits our environment with its own variables set, ours
  // put back once it has started
  std::vector<std::unique_ptr<Aside>> set;
  for (const auto& [name, value] : env) set.push_back(std::make_unique<Aside>(name.c_str(), value.c_str()));
  // the program shares our console: Ctrl-C reaches it as it reaches us; it
  // and what it starts are one job, ended together
  const BOOL started = CreateProcessA(argv[0].c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                      nullptr, nullptr, &si, &pi);
  set.clear();
  if (!started) {
    std::fprintf(stderr, "daq_check: cannot start %s (error %lu)\n", argv[0].c_str(), GetLastError());
    CloseHandle(read_end);
    CloseHandle(write_end);
    r.status = 127;
    return r;
  }
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (job != nullptr && !AssignProcessToJobObject(job, pi.hProcess)) {
    CloseHandle(job);
    job = nullptr;
  }
  ResumeThread(pi.hThread);
  CloseHandle(write_end);
  CloseHandle(pi.hThread);
  const auto end_all = [&] {
    if (job == nullptr || !TerminateJobObject(job, 3)) TerminateProcess(pi.hProcess, 3);
  };
  const clock::time_point due =
      begin + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(deadline));
  std::optional<clock::time_point> kill_at;
  char chunk[65536];
  for (;;) {
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
      drain(read_end, r, chunk, sizeof chunk, show);
      // stopped: what it left behind in its job goes with it
      if (kill_at && job != nullptr) TerminateJobObject(job, 3);
      break;
    }
    if (!kill_at && (g_interrupted || clock::now() >= due)) {
      r.interrupted = g_interrupted != 0;
      r.deadline = !r.interrupted;
      // as Ctrl-C would: the console's event for every program on it (we
      // take ours as our own); without a console the program is ended
      if (r.deadline) {
        InterlockedExchange(&g_own_event, 1);
        if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
          InterlockedExchange(&g_own_event, 0);
          end_all();
        }
      }
      kill_at = clock::now() + std::chrono::milliseconds(kGraceMs);
    }
    if (kill_at && clock::now() >= *kill_at) {
      end_all();
      kill_at = clock::time_point::max();
    }
    DWORD avail = 0;
    if (!PeekNamedPipe(read_end, nullptr, 0, nullptr, &avail, nullptr)) {
      // every writer has closed the pipe; the program may still run
      WaitForSingleObject(pi.hProcess, 10);
      continue;
    }
    if (avail == 0) {
      WaitForSingleObject(pi.hProcess, 10);
      continue;
    }
    DWORD n = 0;
    if (!ReadFile(read_end, chunk, avail < sizeof chunk ? avail : sizeof chunk, &n, nullptr) || n == 0) continue;
    r.out.append(chunk, n);
    if (!show) continue;
    std::fwrite(chunk, 1, n, stdout);
    std::fflush(stdout);
  }
  std::fflush(stdout);
  CloseHandle(read_end);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  if (job != nullptr) CloseHandle(job);
  r.status = static_cast<int>(code & 0xFF);  // exit(-1) reads 255, as on Linux
  if (g_interrupted && !r.deadline) r.interrupted = true;
  r.seconds = std::chrono::duration<double>(clock::now() - begin).count();
  return r;
}

void catch_interrupt() { SetConsoleCtrlHandler(on_console_event, TRUE); }

bool interrupted() { return g_interrupted != 0; }

std::string interruption() { return g_interrupted == CTRL_CLOSE_EVENT + 1 ? "the console's close" : "Ctrl-C"; }

std::string programs_trace() {
  const char* v = std::getenv("REGIO_TRACE");
  return v == nullptr ? "" : v;
}

std::optional<FileId> file_id(const std::string& path) {
  const HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!known) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Through the C runtime's descriptors, so that errno says why as on Linux;
// the lock, LockFileEx, on the handle under the descriptor, over the whole
// file and past its end.
int open_locked(const std::string& path, bool append) {
  const int flags = (append ? _O_RDWR | _O_APPEND | _O_CREAT : _O_RDONLY) | _O_BINARY | _O_NOINHERIT;
  int fd = -1;
  if (_sopen_s(&fd, path.c_str(), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0) return -1;
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  const DWORD mode = (append ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
  const ULONGLONG give_up = GetTickCount64() + kLockSeconds * 1000ULL;
  for (;;) {
    OVERLAPPED from_start{};
    if (LockFileEx(h, mode, 0, MAXDWORD, MAXDWORD, &from_start)) return fd;
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION || GetTickCount64() >= give_up) {
      _close(fd);
      errno = error == ERROR_LOCK_VIOLATION ? EAGAIN : EACCES;
      return -1;
    }
    Sleep(5);
  }
}

long long read_at(int fd, char* buffer, size_t size, long long offset) {
  if (_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  return _read(fd, buffer, static_cast<unsigned>(size));
}

long long file_size(int fd) { return _filelengthi64(fd); }

bool append_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const int n = _write(fd, text.data(), static_cast<unsigned>(text.size()));
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The lock goes with the handle.
bool close_locked(int fd) { return _close(fd) == 0; }

std::string host_name() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

std::string own_folder() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p(path, n);
  const size_t sep = p.find_last_of("\\/");
  return sep == std::string::npos ? "." : p.substr(0, sep);
}

std::string executable(const std::string& folder, const std::string& program) {
  return folder + "\\" + program + ".exe";
}

// The programs write code page 932 with CR LF line ends.
std::string console_to_utf8(std::string_view text) {
  std::string lf;
  lf.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
  }
  return convert(lf, 932, CP_UTF8);
}

std::string utf8_to_console(std::string_view text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return convert(crlf, CP_UTF8, 932);
}

void write_console(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace daq_check

int main(int argc, char** argv) {
  // the programs' output is copied byte for byte, CR LF included
  _setmode(_fileno(stdout), _O_BINARY);
  return daq_check::run_main(argc, argv);
}
