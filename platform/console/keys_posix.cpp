#include "keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "ending_signals.h"
#include "escape_keys.h"

namespace console {

namespace {

// ---- terminal mode ----------------------------------------------------------

termios saved_mode;                       // as the program found the terminal
volatile sig_atomic_t raw_mode_on = 0;    // the key mode is in force
volatile sig_atomic_t raw_mode_want = 0;  // the key mode belongs in force (a stop lifts it for a while)
termios raw_mode;

void restore_mode() {
  if (raw_mode_on) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    raw_mode_on = 0;
  }
}

// The terminal as found, and the key mode no more wanted: at the end.
void leave_key_mode() {
  raw_mode_want = 0;
  restore_mode();
}

// Continued (fg): a shell may have put its own mode on the terminal while the
// program was stopped; the key mode goes back on, when the program is in the
// foreground (from the background, setting the mode would stop it again).
void resume_key_mode() {
  if (raw_mode_want && tcgetpgrp(STDIN_FILENO) == getpgrp()) {
    tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
    raw_mode_on = 1;
  }
}

void on_continue(int) {
  const int saved_errno = errno;
  resume_key_mode();
  errno = saved_errno;
}

// Ctrl-Z: the shell gets the terminal as the program found it while the
// program is stopped.
void on_stop(int) {
  const int saved_errno = errno;
  restore_mode();
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // held back in this handler: stops once let through
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  // Continued, or not stopped at all (a process group without a shell).
  struct sigaction again {};
  again.sa_handler = on_stop;
  sigemptyset(&again.sa_mask);
  again.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &again, nullptr);
  resume_key_mode();
  errno = saved_errno;
}

void catch_signal(int sig, void (*handler)(int)) {
  struct sigaction old {};
  sigaction(sig, nullptr, &old);
  if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN) return;  // a stop the program may not have
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

// No echo, no line editing; Ctrl-C still interrupts (ISIG stays on), and
// the signal handlers put the terminal back before the program ends.
void enter_raw_mode() {
  static bool handlers = false;
  if (!handlers) {
    handlers = true;
    tcgetattr(STDIN_FILENO, &saved_mode);
    raw_mode = saved_mode;
    raw_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw_mode.c_cc[VMIN] = 1;
    raw_mode.c_cc[VTIME] = 0;
    ending_signals::add(leave_key_mode);
    catch_signal(SIGTSTP, on_stop);
    catch_signal(SIGCONT, on_continue);
    std::atexit(leave_key_mode);
  }
  raw_mode_want = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
  raw_mode_on = 1;
}

// The key has been read: the mode goes back as found.
void end_key_wait() {
  raw_mode_want = 0;
  restore_mode();
}

bool is_terminal() {
  static const bool tty = isatty(STDIN_FILENO) != 0;
  return tty;
}

// ---- reading ----------------------------------------------------------------

// True when a read of standard input would not block (a byte, the end of the
// input or an error is there), within timeout_ms (-1: as long as it takes).
bool byte_waiting(int timeout_ms) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  for (;;) {
    const int n = poll(&fd, 1, timeout_ms);
    if (n >= 0) return n > 0;
    if (errno != EINTR) return true;  // let the read report it
  }
}

constexpr int kInputEnd = -1;  // the input has ended (or cannot be read)

// Returns the next byte, or kInputEnd. An interrupted read, or one that would
// block on an input left in non-blocking mode, is tried again.
int read_byte() {
  unsigned char b = 0;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, &b, 1);
    if (n == 1) return b;
    if (n == 0) return kInputEnd;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      byte_waiting(-1);
    } else if (errno != EINTR) {
      return kInputEnd;
    }
  }
}

[[noreturn]] void end_of_input() {
  end_key_wait();
  std::fflush(stdout);
  std::fprintf(stderr, "\n%s: the input ended while a key was awaited\n", program_invocation_short_name);
  std::exit(2);
}

// Codes read from the terminal but not yet handed out by getch(): the second
// code of a two-code key, or a key that kbhit() read ahead to see whether the
// bytes waiting make a key at all. kInputEnd stands for the end of the input.
class Queue {
 public:
  bool empty() const { return head_ == tail_; }
  void push(int code) { codes_[tail_++ % kSize] = code; }
  int pop() { return codes_[head_++ % kSize]; }

 private:
  static constexpr unsigned kSize = 4;  // one key ahead: at most three codes
  int codes_[kSize] = {};
  unsigned head_ = 0, tail_ = 0;
};
Queue queued;

// Reads the bytes of one key from the terminal (raw mode on), blocking for
// the first, and queues its codes. An escape sequence of no known key is
// dropped whole and queues nothing.
void read_terminal_key() {
  const int b = read_byte();
  if (b != 0x1B) {
    queued.push(b);
    return;
  }
  // A lone Esc: nothing follows within a moment.
  char seq[32];
  size_t len = 0;
  ScanKey key{};
  Decoded d = Decoded::Incomplete;
  bool ended = false;
  while (d == Decoded::Incomplete && len < sizeof seq && byte_waiting(len == 0 ? 30 : 100)) {
    const int next = read_byte();
    ended = next == kInputEnd;
    if (ended) break;
    seq[len++] = static_cast<char>(next);
    d = decode_escape({seq, len}, key);
  }
  // ESC and one more byte that could have begun a sequence ('[', 'O'): Alt
  // and that key.
  if (d == Decoded::Incomplete && len == 1) d = decode_alt(seq[0], key);
  if (len == 0) {
    queued.push(0x1B);
  } else if (d == Decoded::Key) {
    queued.push(key.prefix);
    queued.push(key.scan);
  }
  if (ended) queued.push(kInputEnd);
}

}  // namespace

int getch() {
  std::fflush(stdout);
  int code = kInputEnd;
  if (!queued.empty()) {
    code = queued.pop();
    // The key that kbhit() saw has been read: the mode goes back as it would
    // after a wait.
    if (queued.empty()) end_key_wait();
  } else if (!is_terminal()) {
    code = read_byte();
  } else {
    enter_raw_mode();
    while (queued.empty()) read_terminal_key();
    code = queued.pop();
    if (queued.empty()) end_key_wait();
  }
  if (code == kInputEnd) end_of_input();
  return code;
}

int kbhit() {
  if (!queued.empty()) return 1;
  if (!is_terminal()) return byte_waiting(0) ? 1 : 0;
  // A terminal passes typed bytes on only when line editing is off, and
  // echoes what is typed while echo is on: both stay off from the first
  // look on, until the key is read (or the program ends).
  if (!raw_mode_on) enter_raw_mode();
  // Only bytes that make a key count: they are read ahead, and an escape
  // sequence of no known key is dropped, so that a key poll never reports a
  // key that the key wait would then not find.
  while (queued.empty() && byte_waiting(0)) read_terminal_key();
  return queued.empty() ? 0 : 1;
}

}  // namespace console
