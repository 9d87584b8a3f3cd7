// What the recording driver library needs of the platform: the real
// library loaded, the platform's tick, the program's name and arguments,
// and the hooks on the signals that end a program (record_posix.cpp,
// record_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The calls the library exports under their plain names.
#ifdef _WIN32
#define REGIO_EXPORT extern "C" __declspec(dllexport)
#else
#define REGIO_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace record_platform {

// The library at path, or null with why set. Refuses this library itself.
void* load(const std::string& path, std::string& why);
void* find(void* library, const char* name);
// The real library where none is named: beside this one.
std::string default_driver();

// The platform's millisecond tick, as a program reads it without the bench.
uint32_t tick();

// program=NAME (without folder and .exe), then arg=WORD for each argument.
void program_and_args(std::vector<std::pair<std::string, std::string>>& info);
extern const char* const kSystem;  // "linux", "windows"

// A line on standard error, written at once (also in a signal handler).
void write_error(const char* text, size_t size);

// Called in the handler of an ending signal that came: own when the
// program raised it itself between calls, ends when its action ends the
// program. True: the signal takes its course now; false: it was put off
// and comes again by raise() once the recording is out of its writer.
using SignalNote = bool (*)(int sig, bool own, bool ends);
// Hooks SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE (SIGINT and SIGTERM
// on Windows), except one the program started with ignored.
void install_signal_hooks(SignalNote note);

}  // namespace record_platform
