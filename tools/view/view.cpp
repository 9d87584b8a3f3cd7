// daq_view: a sampling check's adjustment mode as a table that stays in place.
//
//   daq_view [OPTIONS] PROGRAM [ARGS...]
//
// Runs the program unchanged under a pseudo-terminal and passes the keys
// through to it; shows, per channel of its display, the latest code and the
// statistics over a window of recent passes, with the program's other lines
// below. Ends with the program's exit status (128 + n when signal n ended
// it); a signal that ends daq_view itself (SIGTERM, SIGHUP, SIGINT, SIGQUIT)
// is passed on to the program first. The terminal is left as it was found.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "screen.h"

namespace {

constexpr const char* kName = "daq_view";

constexpr const char* kUsage =
    "usage: daq_view [OPTIONS] PROGRAM [ARGS...]\n"
    "  --window N         passes the statistics are taken over (default 256)\n"
    "  --rate HZ          redraws a second at most (default 15)\n"
    "  --range V|LO:HI    volts of the codes: -V to +V, or LO to HI (default 10.24)\n"
    "  --code offset|twos code format (default offset binary)\n"
    "  --expect VOLTS|CH=VOLTS,...  a reference on the inputs: each channel's deviation from it in LSB;\n"
    "                     given twice (zero, then near full scale), each channel's offset and gain error\n"
    "  --tolerance LSB    a channel is settled when its deviation stays within this over the window\n"
    "                     (default 0.5)\n";

// ---- the terminal, left as it was found on every ending ----------------------

struct Terminal {
  bool keys_raw = false;  // stdin's mode was changed
  termios saved{};
  bool screen = false;  // the alternate screen is shown
};
Terminal g_terminal;

volatile sig_atomic_t g_ending_signal = 0;

// A write that an ending signal may cut short (`interruptible`, with the
// signals let through while it waits): a terminal that takes nothing (its
// output stopped) then holds view no longer than the signal.
void write_all(int fd, const char* data, size_t size, bool interruptible = false) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) {
      if (interruptible && g_ending_signal != 0) return;
      continue;
    }
    if (n <= 0) return;  // a terminal that is gone takes nothing more
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Async-signal-safe: also run from the handler of a fatal signal.
void restore_terminal() {
  if (g_terminal.screen) {
    static const char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
    write_all(STDOUT_FILENO, kLeave, sizeof kLeave - 1);
    g_terminal.screen = false;
  }
  if (g_terminal.keys_raw) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal.saved);
    g_terminal.keys_raw = false;
  }
}

void on_fatal_signal(int sig) {
  restore_terminal();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Keys one at a time, unechoed and without the terminal's own signals: Ctrl-C
// and Ctrl-Z reach the program as the keys they are, as in a terminal of
// its own. Output keeps its processing.
bool keys_raw() {
  if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &g_terminal.saved) != 0) return false;
  termios raw = g_terminal.saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_terminal.keys_raw = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  return g_terminal.keys_raw;
}

winsize terminal_size() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    size.ws_col = 80;
    size.ws_row = 24;
  }
  return size;
}

// ---- signals --------------------------------------------------------------------

volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_child_changed = 0;

void on_ending_signal(int sig) {
  if (g_ending_signal == 0) g_ending_signal = sig;
}
void on_resize(int) { g_resized = 1; }
void on_child(int) { g_child_changed = 1; }

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The signals come only while the loop waits (ppoll), so none is lost
// between a test of its flag and the wait.
sigset_t install_signals() {
  sigset_t handled;
  sigemptyset(&handled);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (const int sig : kEndingSignals) {
    action.sa_handler = on_ending_signal;
    ::sigaction(sig, &action, nullptr);
    sigaddset(&handled, sig);
  }
  action.sa_handler = on_resize;
  ::sigaction(SIGWINCH, &action, nullptr);
  sigaddset(&handled, SIGWINCH);
  action.sa_handler = on_child;
  ::sigaction(SIGCHLD, &action, nullptr);
  sigaddset(&handled, SIGCHLD);
  action.sa_handler = on_fatal_signal;
  action.sa_flags = SA_RESETHAND;
  for (const int sig : kFatalSignals) ::sigaction(sig, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t old;
  ::sigprocmask(SIG_BLOCK, &handled, &old);
  return old;
}

// ---- the program under its pseudo-terminal --------------------------------------

struct Options {
  view::Settings settings;
  double rate = 15;
  std::vector<char*> command;
};

[[noreturn]] void usage_error(const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n%s", kName, problem.c_str(), kUsage);
  std::exit(2);
}

Options parse_options(int argc, char** argv) {
  Options o;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage_error(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--window") {
      const std::string v = value();
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (*end != '\0' || n < 1 || n > 1'000'000) usage_error("--window takes 1 to 1000000 passes");
      o.settings.window = static_cast<size_t>(n);
    } else if (arg == "--rate") {
      const std::string v = value();
      char* end = nullptr;
      o.rate = std::strtod(v.c_str(), &end);
      if (*end != '\0' || !(o.rate >= 1 && o.rate <= 100)) usage_error("--rate takes 1 to 100 redraws a second");
    } else if (arg == "--range") {
      if (!samples::parse_range(value(), o.settings.scale)) usage_error("--range takes V (> 0) or LO:HI in volts");
    } else if (arg == "--code") {
      if (!samples::parse_code_format(value(), o.settings.scale)) usage_error("--code takes offset or twos");
    } else if (arg == "--expect") {
      view::Reference reference;
      if (!view::parse_reference(value(), reference)) usage_error("--expect takes VOLTS or CH=VOLTS,CH=VOLTS,...");
      if (o.settings.references.size() == 2) usage_error("--expect is given once, or twice for offset and gain");
      o.settings.references.push_back(std::move(reference));
    } else if (arg == "--tolerance") {
      const std::string v = value();
      char* end = nullptr;
      const double lsb = std::strtod(v.c_str(), &end);
      if (v.empty() || *end != '\0' || !(lsb > 0 && lsb <= 65536)) usage_error("--tolerance takes LSB above 0");
      o.settings.tolerance_lsb = lsb;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else {
      usage_error("unknown option " + arg);
    }
  }
  if (i >= argc) usage_error("no PROGRAM");
  for (; i < argc; ++i) o.command.push_back(argv[i]);
  o.command.push_back(nullptr);
  const std::string path = o.command.front();
  o.settings.program = path.substr(path.rfind('/') + 1);
  for (size_t a = 1; a + 1 < o.command.size(); ++a) o.settings.program += std::string(" ") + o.command[a];
  o.settings.repeat = samples::display_repeat(o.settings.program);
  return o;
}

double now_s() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The child: the program with the signals as a program finds them.
[[noreturn]] void run_program(const Options& o, const sigset_t& mask) {
  for (const int sig : kEndingSignals) ::signal(sig, SIG_DFL);
  ::signal(SIGWINCH, SIG_DFL);
  ::signal(SIGCHLD, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
  ::execv(o.command.front(), o.command.data());
  std::fprintf(stderr, "%s: cannot run %s (%s)\n", kName, o.command.front(), std::strerror(errno));
  std::_Exit(127);
}

int exit_status(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse_options(argc, argv);
  if (!::isatty(STDOUT_FILENO)) {
    std::fprintf(stderr,
                 "%s: standard output is no terminal (for a saved run: ./daq run PROGRAM > run.txt, then "
                 "./daq analyze run.txt)\n",
                 kName);
    return 2;
  }
  const sigset_t old_mask = install_signals();
  winsize size = terminal_size();
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) {
    std::fprintf(stderr, "%s: cannot make a pseudo-terminal (%s)\n", kName, std::strerror(errno));
    return 2;
  }
  if (child == 0) run_program(o, old_mask);

  // Keys go to the program without ever blocking view: they wait in
  // `keys` while the program's terminal takes none, and view reads no more
  // from its own input until they have gone.
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  std::atexit(restore_terminal);
  keys_raw();
  static const char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J";
  write_all(STDOUT_FILENO, kEnter, sizeof kEnter - 1);
  g_terminal.screen = true;

  view::Display display(o.settings);
  const double interval = 1.0 / o.rate;
  double last_draw = 0;
  bool dirty = true;
  bool keys_open = true;
  bool output_open = true;
  int wait_status = 0;
  bool child_done = false;
  int ending_signal = 0;
  double kill_at = 0;  // SIGKILL when a signalled program has not ended by then
  std::vector<char> buffer(64 * 1024);
  std::string keys;
  constexpr size_t kKeysHeld = 4096;

  while (output_open || !child_done) {
    if (g_ending_signal != 0 && ending_signal == 0) {
      ending_signal = g_ending_signal;
      if (!child_done) ::kill(child, ending_signal);
      kill_at = now_s() + 2;
    }
    if (ending_signal != 0 && !child_done && now_s() >= kill_at) ::kill(child, SIGKILL);
    if (g_resized != 0) {
      g_resized = 0;
      size = terminal_size();
      ::ioctl(master, TIOCSWINSZ, &size);
      dirty = true;
    }
    if (g_child_changed != 0 || (!output_open && !child_done)) {
      g_child_changed = 0;
      if (!child_done && ::waitpid(child, &wait_status, output_open ? WNOHANG : 0) == child) child_done = true;
    }
    const double now = now_s();
    if (dirty && now - last_draw >= interval) {
      const std::string frame = display.frame(size.ws_col, size.ws_row);
      sigset_t blocked;
      ::sigprocmask(SIG_SETMASK, &old_mask, &blocked);
      write_all(STDOUT_FILENO, frame.data(), frame.size(), true);
      ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
      last_draw = now;
      dirty = false;
    }
    if (!output_open) continue;

    const bool take_keys = keys_open && keys.size() < kKeysHeld;
    pollfd fds[2] = {{master, static_cast<short>(POLLIN | (keys.empty() ? 0 : POLLOUT)), 0}, {STDIN_FILENO, POLLIN, 0}};
    const nfds_t count = take_keys ? 2 : 1;
    double wait_s = dirty ? std::max(0.0, last_draw + interval - now) : 1.0;
    if (ending_signal != 0) wait_s = std::min(wait_s, 0.1);
    const auto whole = static_cast<time_t>(wait_s);
    const timespec timeout{whole, static_cast<long>((wait_s - static_cast<double>(whole)) * 1e9)};
    const int ready = ::ppoll(fds, count, &timeout, &old_mask);
    if (ready < 0) continue;  // a signal: its flag is seen above
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = ::read(master, buffer.data(), buffer.size());
      if (n > 0) {
        display.feed(std::string_view(buffer.data(), static_cast<size_t>(n)));
        dirty = true;
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        output_open = false;  // the program and everything it started have closed the terminal
      }
    }
    if (!keys.empty() && (fds[0].revents & POLLOUT) != 0) {
      const ssize_t n = ::write(master, keys.data(), keys.size());
      if (n > 0) keys.erase(0, static_cast<size_t>(n));
    }
    if (take_keys && fds[1].revents != 0) {
      const ssize_t n = ::read(STDIN_FILENO, buffer.data(), kKeysHeld - keys.size());
      if (n > 0) {
        keys.append(buffer.data(), static_cast<size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        keys_open = false;  // no more keys: the program goes on as at a terminal where no one types
      }
    }
  }
  ::close(master);

  restore_terminal();
  // The last figures stay in sight; so does what a program that failed said
  // last (a bench file's error, a sampling error).
  std::string summary = display.summary(size.ws_col);
  if (ending_signal == 0 && exit_status(wait_status) != 0) summary += display.last_lines(4, 4096);
  write_all(STDOUT_FILENO, summary.data(), summary.size());
  if (ending_signal != 0) {
    ::signal(ending_signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, ending_signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(ending_signal);
  }
  return exit_status(wait_status);
}
