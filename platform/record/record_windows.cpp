// The recording DLL's platform side on Windows: the maker's DLL by
// LoadLibrary, GetTickCount, the command line, signal().
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <iterator>

#include "record_platform.h"

namespace record_platform {

namespace {

// The folder of the module that holds this code, found from the address of this very function
// rather than from the running program; "." where the path has no slash.
std::string own_folder() {
  HMODULE self = nullptr;
  // With UNCHANGED_REFCOUNT the handle only names the module, so nothing has to be freed
  // afterwards.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&own_folder), &self);
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
  // The string is built from the returned count, so a failed call (0) gives an empty text and the
  // "." below.
  std::string text(path, n);
  const size_t slash = text.find_last_of("\\/");
  return slash == std::string::npos ? "." : text.substr(0, slash);
}

}  // namespace

// The real driver is looked for beside this module: a module in folder F gives F\Regio32_real.dll.
std::string default_driver() { return own_folder() + "\\Regio32_real.dll"; }

void* load(const std::string& path, std::string& why) {
  const HMODULE lib = LoadLibraryA(path.c_str());
  // why is written only on failure, with the Windows error number; the null handle is returned
  // either way.
  if (lib == nullptr) why = "error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(lib);
}

void* find(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

uint32_t tick() { return GetTickCount(); }

// The program's file name without folder and .exe, and its arguments.
void program_and_args(std::vector<std::pair<std::string, std::string>>& info) {
  char path[MAX_PATH];
  // A name with no folder gives npos + 1 = 0 and stays whole; the .exe test ignores case, so
  // Tool.EXE becomes Tool.
  std::string name(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
  name = name.substr(name.find_last_of("\\/") + 1);
  if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0) name.resize(name.size() - 4);
  info.emplace_back("program", name);
  // The command line's words after the program's, quotes taken off.
  const std::string line = GetCommandLineA();
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, in_word = false;
  // A quote only toggles quoting and is never kept, so "a b" c gives the words a b and c, and ""
  // alone still makes an empty word.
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
  // The loop starts at 1 because words[0] is the program's own path.
  for (size_t i = 1; i < words.size(); ++i) info.emplace_back("arg", words[i]);
}

const char* const kSystem = "windows";

void write_error(const char* text, size_t size) {
  std::fwrite(text, 1, size, stderr);
  std::fflush(stderr);
}

// ------------------------------------------------------------ signals

namespace {

// Windows has signal() alone, and of the ending signals SIGINT (Ctrl-C) and SIGTERM.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM};
using Handler = void (*)(int);
// Each slot holds the handler that kEndingSignals[i] had before on_signal was installed.
Handler g_previous[std::size(kEndingSignals)];
SignalNote g_note = nullptr;

void on_signal(int sig) {
  // on_signal is installed only for kEndingSignals, so this search always finds sig.
  size_t i = 0;
  while (kEndingSignals[i] != sig) ++i;
  const bool ends = g_previous[i] == SIG_DFL;
  // A false answer from g_note passes the signal on no further; on_signal stays installed for it.
  if (!g_note(sig, false, ends)) {
    signal(sig, on_signal);
    return;
  }
  if (ends) {
    // The default is restored before raising again, so the program ends as it would have without
    // the hook.
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  // on_signal is installed again first, then the program's own handler is called.
  signal(sig, on_signal);
  g_previous[i](sig);
}

}  // namespace

void install_signal_hooks(SignalNote note) {
  // This must be set before any hook is installed, because on_signal calls g_note without a check.
  g_note = note;
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    const Handler previous = signal(kEndingSignals[i], on_signal);
    if (previous == SIG_ERR) continue;
    // A signal the program ignored stays ignored, and on_signal never sees it.
    if (previous == SIG_IGN) signal(kEndingSignals[i], SIG_IGN);  // it ends nothing
    g_previous[i] = previous;
  }
}

}  // namespace record_platform
