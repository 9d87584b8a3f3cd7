// daq_check's platform side on Linux: the driver library linked by name, fork and exec, poll, SIGINT.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "platform.h"
#include "regio32.h"

namespace daq_check {

namespace {

volatile sig_atomic_t g_interrupted = 0;

void on_interrupt(int) { g_interrupted = 1; }

// The driver's trace and run-time record belong to the programs: daq_check
// keeps these out of its own environment from its first driver call on and
// hands them back to each program it starts.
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

Run run_program(const std::vector<std::string>& argv, double deadline, const Environment& env, bool show) {
  using clock = std::chrono::steady_clock;
  Run r;
  const clock::time_point begin = clock::now();
  int fds[2];
  if (pipe(fds) != 0) {
    r.status = 127;
    return r;
  }
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    r.status = 127;
    return r;
  }
  if (pid == 0) {
    signal(SIGINT, SIG_DFL);
    for (const auto& [name, value] : g_programs_only) setenv(name.c_str(), value.c_str(), 1);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    std::fprintf(stderr, "daq_check: cannot start %s (%s)\n", args[0], std::strerror(errno));
    _exit(127);
  }
  close(fds[1]);
  const clock::time_point due =
      begin + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(deadline));
  std::optional<clock::time_point> kill_at;
  char chunk[65536];
  for (;;) {
    if (!kill_at && (g_interrupted || clock::now() >= due)) {
      // as Ctrl-C would: the program's own handlers keep its trace whole
      r.interrupted = g_interrupted != 0;
      r.deadline = !r.interrupted;
      kill(pid, SIGINT);
      kill_at = clock::now() + std::chrono::seconds(kGraceSeconds);
    }
    const clock::time_point wake = kill_at ? *kill_at : due;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - clock::now()).count();
    if (kill_at && left <= 0) {
      kill(pid, SIGKILL);
      kill_at = clock::time_point::max();
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000)));
    if (ready < 0) continue;  // EINTR: Ctrl-C, seen above
    if (ready == 0) continue;
    const ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.out.append(chunk, static_cast<size_t>(n));
    if (!show) continue;
    std::fwrite(chunk, 1, static_cast<size_t>(n), stdout);
    std::fflush(stdout);
  }
  close(fds[0]);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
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
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

bool interrupted() { return g_interrupted != 0; }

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
