// The recording library's platform side on Linux: the real library by
// dlopen, the tick of the steady clock, /proc/self/cmdline, sigaction.
#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "record_platform.h"

namespace record_platform {

namespace {

// The folder of the file this library was loaded from, found through one of its own functions: "."
// when dladdr cannot tell or the path has no slash, so "/opt/x/bin/libregio32.so" gives
// "/opt/x/bin".
std::string own_folder() {
  Dl_info where{};
  if (dladdr(reinterpret_cast<void*>(&own_folder), &where) == 0 || where.dli_fname == nullptr) return ".";
  const std::string path = where.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Canonical paths are compared, so a link or a "../" path to the same file matches; a path that
// does not resolve counts as a different file.
bool same_file(const std::string& x, const std::string& y) {
  char a[PATH_MAX], b[PATH_MAX];
  return realpath(x.c_str(), a) != nullptr && realpath(y.c_str(), b) != nullptr && std::strcmp(a, b) == 0;
}

}  // namespace

std::string default_driver() { return own_folder() + "/../lib/libregio32.so"; }

// Checked before dlopen, so this library is never opened as its own driver; RTLD_NOW resolves
// every symbol now, and RTLD_LOCAL keeps the real library's names out of global lookup.
void* load(const std::string& path, std::string& why) {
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

void* find(void* library, const char* name) { return dlsym(library, name); }

// Truncated to 32 bits, the tick wraps after 2^32 ms, about 49.7 days.
uint32_t tick() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void program_and_args(std::vector<std::pair<std::string, std::string>>& info) {
  std::string text;
  // The arguments, each ended by a NUL, read in pieces because the file's size is not known
  // beforehand.
  if (std::FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  std::vector<std::string> words;
  // "/usr/bin/tool\0-v\0" splits into "/usr/bin/tool" and "-v"; a last word without its NUL is
  // kept too.
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\0', at);
    words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  // Without a slash, rfind gives npos and npos + 1 wraps to 0, keeping the whole word.
  const std::string program = words.empty() ? "" : words[0].substr(words[0].rfind('/') + 1);
  info.emplace_back("program", program);
  for (size_t i = 1; i < words.size(); ++i) info.emplace_back("arg", words[i]);
}

const char* const kSystem = "linux";

// Plain write(2) on descriptor 2 works in a handler; short writes go on, EINTR is retried, any
// other failure gives up.
void write_error(const char* text, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(2, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

// ------------------------------------------------------------ signals

namespace {

// SIGPIPE comes with output into a pipe that has closed (`vx424chk | head`).
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
// The action each signal had before hooking, at the index of kEndingSignals; skipped signals keep
// a zeroed entry.
struct sigaction g_previous[std::size(kEndingSignals)];
SignalNote g_note = nullptr;

void on_signal(int sig, siginfo_t* info, void* context) {
  // The note and the passing on may change errno, which the interrupted code still expects
  // unchanged.
  const int saved_errno = errno;
  size_t i = 0;
  while (kEndingSignals[i] != sig) ++i;
  const struct sigaction& previous = g_previous[i];
  const bool siginfo = (previous.sa_flags & SA_SIGINFO) != 0;
  // Only the default action counts as ending; with a handler of the program's own, the note may
  // put the signal off.
  const bool ends = !siginfo && previous.sa_handler == SIG_DFL;
  // raise() or kill() of the program itself
  const bool own =
      info != nullptr && info->si_pid == getpid() && (info->si_code == SI_TKILL || info->si_code == SI_USER);
  const bool now = g_note(sig, own, ends);
  errno = saved_errno;
  // Put off: nothing is passed on now; the later raise() comes through this hook again.
  if (!now) return;
  if (ends) {
    // The default action goes back first, so the signal raised here ends the program instead of
    // coming back to this hook.
    sigaction(sig, &previous, nullptr);
    raise(sig);  // delivered to the default action once this handler returns
  } else if (siginfo) {
    previous.sa_sigaction(sig, info, context);
  } else {
    previous.sa_handler(sig);
  }
}

}  // namespace

void install_signal_hooks(SignalNote note) {
  g_note = note;
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    struct sigaction previous {};
    if (sigaction(kEndingSignals[i], nullptr, &previous) != 0) continue;
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) continue;  // it ends nothing
    struct sigaction hook {};
    hook.sa_sigaction = on_signal;
    hook.sa_flags = SA_SIGINFO | SA_RESTART;  // a write or a key wait goes on when it returns
    sigemptyset(&hook.sa_mask);
    // Stored before the hook goes in, so a signal right after it finds its previous action.
    g_previous[i] = previous;
    sigaction(kEndingSignals[i], &hook, nullptr);
  }
}

}  // namespace record_platform
