// daq_check's platform side on Linux: the driver library linked by name, fork
// and exec into a process group of the program's own, poll, SIGINT.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include "platform.h"
#include "regio32.h"

namespace daq_check {

namespace {

volatile sig_atomic_t g_interrupted = 0;  // the signal that stopped the run; 0: none

void on_interrupt(int signal) {
  if (g_interrupted == 0) g_interrupted = signal;
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The driver's trace and run-time record belong to the programs: daq_check
// keeps these out of its own environment from its first driver call on and
// hands them back to each program it starts (REGIO_TRACE as the run asks).
constexpr const char* kProgramsOnly[] = {"REGIO_TRACE", "REGIO_CLOCK_FILE"};
std::vector<std::pair<std::string, std::string>> g_programs_only;

void put_aside() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const char* name : kProgramsOnly) {
    if (const char* v = std::getenv(name)) g_programs_only.emplace_back(name, v);
    unsetenv(name);
  }
}

constexpr int kGraceSeconds = 10;  // after the interrupt, before the program is killed
constexpr int kEndPollMs = 50;     // how soon the end of a program is seen

}  // namespace

// Linked to the driver library by name, as the programs are, so that
// LD_LIBRARY_PATH puts another in its place.
Probe probe_boards() {
  Probe probe;
  put_aside();
  const char* bench = std::getenv("REGIO_BENCH");
  probe.own_benches = dlsym(RTLD_DEFAULT, "Regio_Tick_ms") != nullptr && (bench == nullptr || *bench == '\0');
  if (probe.own_benches) return probe;
  list_slots(probe, Open_Driver, Start_Driver, Stop_Driver, Close_Driver);
  return probe;
}

namespace {

// In the child, between fork and exec: its own process group (so that a
// deadline reaches whatever it starts), the signals as a program finds them,
// the environment the programs get.
[[noreturn]] void exec_program(const std::vector<std::string>& argv, const std::string& trace, const Environment& env,
                               int out) {
  setpgid(0, 0);
  for (const int s : kEndingSignals) signal(s, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const auto& [name, value] : g_programs_only) {
    if (name != "REGIO_TRACE") setenv(name.c_str(), value.c_str(), 1);
  }
  if (!trace.empty()) setenv("REGIO_TRACE", trace.c_str(), 1);
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  dup2(out, STDOUT_FILENO);
  if (out != STDOUT_FILENO) close(out);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  std::fprintf(stderr, "daq_check: cannot start %s (%s)\n", args[0], std::strerror(errno));
  _exit(127);
}

// What the pipe holds now, without waiting: for a program that has ended
// while something it left behind may still write (at most a few chunks more).
void drain(int fd, Run& r, char* chunk, size_t size, bool show) {
  for (int i = 0; i < 64; ++i) {
    const ssize_t n = read(fd, chunk, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    r.out.append(chunk, static_cast<size_t>(n));
    if (show) std::fwrite(chunk, 1, static_cast<size_t>(n), stdout);
  }
}

}  // namespace

Run run_program(const std::vector<std::string>& argv, double deadline, const std::string& trace, const Environment& env,
                bool show) {
  using clock = std::chrono::steady_clock;
  Run r;
  const clock::time_point begin = clock::now();
  int fds[2];
  if (pipe(fds) != 0) {
    std::fprintf(stderr, "daq_check: cannot start %s (%s)\n", argv[0].c_str(), std::strerror(errno));
    r.status = 127;
    return r;
  }
  // the read end stays here: not in this program, nor in the next one
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) {
    std::fprintf(stderr, "daq_check: cannot start %s (%s)\n", argv[0].c_str(), std::strerror(errno));
    close(fds[0]);
    close(fds[1]);
    r.status = 127;
    return r;
  }
  if (pid == 0) {
    close(fds[0]);
    exec_program(argv, trace, env, fds[1]);
  }
  setpgid(pid, pid);  // as the child does: whichever comes first
  close(fds[1]);
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  const clock::time_point due =
      begin + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(deadline));
  std::optional<clock::time_point> kill_at;
  bool open = true;  // the pipe: until every writer has closed it
  int wstatus = 0;
  char chunk[65536];
  for (;;) {
    const pid_t ended = waitpid(pid, &wstatus, WNOHANG);
    if (ended == pid) {
      if (open) drain(fds[0], r, chunk, sizeof chunk, show);
      // stopped: what it left behind in its group goes with it
      if (kill_at) kill(-pid, SIGKILL);
      break;
    }
    if (!kill_at && (g_interrupted || clock::now() >= due)) {
      // as Ctrl-C would: the programs' own handlers keep their trace whole
      r.interrupted = g_interrupted != 0;
      r.deadline = !r.interrupted;
      kill(-pid, SIGINT);
      kill_at = clock::now() + std::chrono::seconds(kGraceSeconds);
    }
    if (kill_at && *kill_at != clock::time_point::max() && clock::now() >= *kill_at) {
      kill(-pid, SIGKILL);
      kill_at = clock::time_point::max();
    }
    // Waking up often enough to see the program end and the deadline come.
    const clock::time_point wake = kill_at ? *kill_at : due;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - clock::now()).count();
    const int timeout = static_cast<int>(std::clamp<long long>(left, 0, kEndPollMs));
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, open ? 1 : 0, timeout);
    if (ready <= 0) continue;  // EINTR: Ctrl-C, seen above
    const ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n < 0) continue;  // EINTR, EAGAIN
    if (n == 0) {
      open = false;  // the program closed its output; it may still run
      continue;
    }
    r.out.append(chunk, static_cast<size_t>(n));
    if (!show) continue;
    std::fwrite(chunk, 1, static_cast<size_t>(n), stdout);
    std::fflush(stdout);
  }
  std::fflush(stdout);
  close(fds[0]);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  if (g_interrupted && !r.deadline) r.interrupted = true;
  r.seconds = std::chrono::duration<double>(clock::now() - begin).count();
  return r;
}

void catch_interrupt() {
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a wait wakes up
  for (const int s : kEndingSignals) sigaction(s, &sa, nullptr);
  // a reader of our output that went away: the records are still written
  signal(SIGPIPE, SIG_IGN);
}

bool interrupted() { return g_interrupted != 0; }

std::string interruption() {
  switch (g_interrupted) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "Ctrl-C";
  }
}

std::string programs_trace() {
  put_aside();
  for (const auto& [name, value] : g_programs_only) {
    if (name == "REGIO_TRACE") return value;
  }
  return "";
}

std::optional<FileId> file_id(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

int open_locked(const std::string& path, bool append) {
  const int flags = append ? O_RDWR | O_APPEND | O_CREAT : O_RDONLY;
  int fd = -1;
  do fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // flock, not fcntl: held by this descriptor alone, not dropped when the
  // process closes another of the file's (a look at its identity, say)
  using clock = std::chrono::steady_clock;
  const clock::time_point give_up = clock::now() + std::chrono::seconds(kLockSeconds);
  for (;;) {
    if (flock(fd, (append ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return fd;
    const int error = errno;
    if ((error != EWOULDBLOCK && error != EINTR) || clock::now() >= give_up) {
      close(fd);
      errno = error == EINTR ? EWOULDBLOCK : error;
      return -1;
    }
    const timespec pause{0, 5'000'000};
    nanosleep(&pause, nullptr);
  }
}

long long read_at(int fd, char* buffer, size_t size, long long offset) {
  ssize_t n = -1;
  do n = pread(fd, buffer, size, static_cast<off_t>(offset));
  while (n < 0 && errno == EINTR);
  return n;
}

long long file_size(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return -1;
  return info.st_size;
}

bool append_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;  // Ctrl-C meanwhile: the records are still written
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool close_locked(int fd) { return close(fd) == 0; }

std::string host_name() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string own_folder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string p(path, static_cast<size_t>(n));
  return p.substr(0, p.rfind('/'));
}

std::string executable(const std::string& folder, const std::string& program) { return folder + "/" + program; }

std::string console_to_utf8(std::string_view text) { return std::string(text); }
std::string utf8_to_console(std::string_view text) { return std::string(text); }

void write_console(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

}  // namespace daq_check
