// What daq_check needs of the system, one file per platform side
// (platform_posix.cpp, platform_windows.cpp): the boards as the driver
// library sees them, a program run under a deadline, Ctrl-C, and texts in
// the console's encoding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace daq_check {

struct Slot {
  int slot = 0;
  int code = 0;
  long long io_base = -1;  // -1: Start_Driver did not start it
};

struct Probe {
  std::string error;         // why the boards could not be listed; empty when they were
  bool own_benches = false;  // the simulated bench with no bench file: each program has its own boards
  bool no_driver = false;    // no driver library found: no program can run either (error says what to do)
  std::vector<Slot> slots;   // the filled slots of the device table
};

// Loads the driver library as the programs do, fills the device table with
// Open_Driver, starts and stops each board for its I/O base, and closes the
// driver again. The driver's trace (REGIO_TRACE) is left to the programs.
Probe probe_boards();

// The filled slots of the device table, through the driver's calls as each
// platform side reaches them (linked by name, or loaded at run time).
template <class Open, class Start, class Stop, class Close>
void list_slots(Probe& probe, Open open, Start start, Stop stop, Close close) {
  constexpr int kSlots = 8;
  constexpr int kStartMode = 2;  // as the programs start a board
  int32_t table[kSlots];
  for (int32_t& t : table) t = -1;
  const int32_t rc = open(table);
  if (rc != 0) {
    probe.error = "Open_Driver failed with code " + std::to_string(rc);
    return;
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    if (table[slot] == -1) continue;
    Slot s{slot, table[slot], -1};
    int32_t base = 0;
    if (start(slot, kStartMode, &base) == 0) {
      s.io_base = base;
      stop(base);
    }
    probe.slots.push_back(s);
  }
  close();
}

struct Run {
  std::string out;           // standard output, as the program wrote it
  int status = -1;           // exit status; 128 + signal when a signal ended it
  bool deadline = false;     // interrupted at its deadline (it may have finished all the same: see status)
  bool interrupted = false;  // Ctrl-C to daq_check
  double seconds = 0;
};

// Variables set for a program, over daq_check's own.
using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs a program with daq_check's standard input and error, copying its
// output to ours as it comes (unless `show` is false), with REGIO_TRACE set
// to `trace` (empty: unset) and the variables of `env` set over ours. Past
// the deadline (seconds) or on Ctrl-C the program and every process it
// started are interrupted as Ctrl-C would interrupt them; what still runs
// some seconds later is ended. The run is over when the program has ended,
// even if a process it left behind still holds its output.
Run run_program(const std::vector<std::string>& argv, double deadline, const std::string& trace,
                const Environment& env = {}, bool show = true);

// From here on Ctrl-C (and SIGTERM and SIGHUP on Linux, the console's close
// on Windows) stops the running program, not daq_check.
void catch_interrupt();
bool interrupted();
// What stopped the run, for the records: "Ctrl-C", "SIGTERM", "SIGHUP".
std::string interruption();

// REGIO_TRACE as daq_check found it: the path the programs' trace goes to;
// empty when unset.
std::string programs_trace();

// A file's identity (device and inode; volume and file ID on Windows), so
// that two names of one file are known as one. Nothing when the file does
// not exist (or cannot be looked at).
struct FileId {
  uint64_t device = 0, index = 0;
  bool operator==(const FileId&) const = default;
};
std::optional<FileId> file_id(const std::string& path);

// The history file that concurrent daq_check runs share, held under the
// platform's lock so that no run sees another's append half-made: shared to
// look at it (an existing file only; -1 with ENOENT when there is none),
// exclusive to look at it and append (made when missing). Another run holds
// the lock for a moment: it is waited for kLockSeconds at most, then -1 with
// EAGAIN. Otherwise -1 and errno on failure.
inline constexpr int kLockSeconds = 30;
int open_locked(const std::string& path, bool append);
// Up to `size` bytes at `offset`: the count (0 at the end), or -1 and errno.
long long read_at(int fd, char* buffer, size_t size, long long offset);
long long file_size(int fd);  // -1 and errno
// Appends every byte, in one write where the system takes it whole; false and
// errno when not every byte reached the file.
bool append_all(int fd, std::string_view text);
// Closes it and so releases the lock; false and errno when the system
// reports a write not kept.
bool close_locked(int fd);

// Text records as the platform's editors read them: on Windows CR LF line
// ends and a UTF-8 byte-order mark; on Linux as they are.
#ifdef _WIN32
inline constexpr bool kWindowsText = true;
#else
inline constexpr bool kWindowsText = false;
#endif

std::string host_name();
std::string own_folder();                                                       // where daq_check is
std::string executable(const std::string& folder, const std::string& program);  // its file name there
std::string console_to_utf8(std::string_view text);                             // the programs' output as UTF-8
std::string utf8_to_console(std::string_view text);                             // our texts for the console
// To standard output as it is, flushed.
void write_console(std::string_view text);

// daq_check itself, from the platform's main.
int run_main(int argc, char** argv);

}  // namespace daq_check
