#include "ending_signals.h"

#include <errno.h>

#include <csignal>
#include <iterator>

namespace ending_signals {

namespace {

Work g_work[4];
volatile sig_atomic_t g_work_count = 0;

void do_work() {
  for (sig_atomic_t i = 0; i < g_work_count; ++i) g_work[i]();
}

#ifdef _WIN32
// Windows has signal() alone, and of these signals SIGINT (Ctrl-C) and SIGTERM.
constexpr int kSignals[] = {SIGINT, SIGTERM};
using Handler = void (*)(int);
Handler g_previous[std::size(kSignals)];

void on_signal(int sig) {
  do_work();
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (kSignals[i] == sig) signal(sig, g_previous[i]);
  }
  raise(sig);
}

void install() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    const Handler previous = signal(kSignals[i], on_signal);
    if (previous == SIG_ERR) continue;
    if (previous == SIG_IGN) signal(kSignals[i], SIG_IGN);  // it ends nothing
    g_previous[i] = previous;
  }
}
#else
// SIGPIPE comes with output into a pipe that has closed (`vx424chk | head`).
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
struct sigaction g_previous[std::size(kSignals)];

void on_signal(int sig) {
  const int saved_errno = errno;
  do_work();
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (kSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  }
  errno = saved_errno;
  raise(sig);  // blocked in this handler: the action found runs once it returns
}

void install() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction previous {};
    if (sigaction(kSignals[i], nullptr, &previous) != 0) continue;
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) continue;  // it ends nothing
    struct sigaction hook {};
    hook.sa_handler = on_signal;
    sigemptyset(&hook.sa_mask);
    hook.sa_flags = SA_RESTART;  // a key wait or a write goes on when the action found returns
    g_previous[i] = previous;
    sigaction(kSignals[i], &hook, nullptr);
  }
}
#endif

}  // namespace

void add(Work work) {
  for (sig_atomic_t i = 0; i < g_work_count; ++i) {
    if (g_work[i] == work) return;
  }
  if (g_work_count == 0) install();
  if (g_work_count < static_cast<sig_atomic_t>(std::size(g_work))) {
    g_work[g_work_count] = work;
    g_work_count = g_work_count + 1;
  }
}

}  // namespace ending_signals
