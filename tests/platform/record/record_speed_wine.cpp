// The cost of recording under Wine, as ratios in one run: a self-test of the
// Windows build on its default bench, under Wine, plain (the bench
// Regio32.dll on the DLL path) and recorded (the recording Regio32.dll in
// front of the bench, which sits beside it as Regio32_real.dll, as a
// technician installs it; REGIO_RECORD names the file). Counters: the
// recorded run as a multiple of the plain run's processor time (user and
// system time of the program's process tree; the wall time ratio beside it)
// and the recording's size. hm230diag's case also runs vx424diag, which makes
// few calls, plain and recorded: the cost of a Wine start, so that what the
// calls cost can be told from what the start costs. The recorded run must
// print what the plain run printed and end with its status, and the Linux
// program replays the recording to the same output.
//
// Wine's server is not part of the figures: it is started before anything is
// timed (kept up ten seconds after the last program, as the tests keep it),
// and one plain and one recorded run of vx424diag come first, so that the
// server's start, its services and the first loading of the DLLs are behind.
//
//   build/default/bin/record_speed_wine --benchmark_repetitions=3
//   build/default/bin/record_speed_wine --benchmark_filter=/vx424diag
//
// DAQ_WINDOWS_BUILD: the Windows build tree (default: build/windows beside
// build/default, and where Wine has no 32-bit loader, build/windows64).
// DAQ_WINE: Wine's loader (default: the one for the programs' word size).
// WINEPREFIX: the Wine prefix (default: the build tree's wineprefix/, which
// its tests make, or this benchmark when it is missing).
#include <benchmark/benchmark.h>
#include <sys/personality.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_seconds.h"

namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;
using record_speed::Seconds;
using record_speed::seconds_of;

constexpr unsigned kMachineX86 = 0x14C;
constexpr unsigned kMachineX64 = 0x8664;

struct Wine {
  std::string build = {};        // the Windows build tree
  std::string loader = {};       // Wine's loader for its programs
  std::string server = {};       // wineserver
  std::string prefix = {};       // WINEPREFIX
  std::string label = {};        // which programs ran under which loader
  std::string technician = {};   // the recording DLL with the bench beside it as Regio32_real.dll
  std::string unavailable = {};  // what is missing for the cases to run (they skip)
  std::string failed = {};       // why Wine did not run the programs
};

// The machine a Windows executable is built for (kMachineX86, kMachineX64);
// 0 when the file is no Windows executable.
unsigned pe_machine(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char dos[64]{};
  if (!in.read(reinterpret_cast<char*>(dos), sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return 0;
  const uint32_t at = dos[0x3C] | dos[0x3D] << 8U | dos[0x3E] << 16U | static_cast<uint32_t>(dos[0x3F]) << 24U;
  unsigned char pe[6]{};
  in.seekg(at);
  if (!in.read(reinterpret_cast<char*>(pe), sizeof pe) || pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0)
    return 0;
  return pe[4] | static_cast<unsigned>(pe[5]) << 8U;
}

bool executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// The first of the paths that is executable, else NAME found on PATH; empty
// when neither.
std::string find_program(const std::vector<std::string>& paths, const std::string& name) {
  for (const std::string& path : paths) {
    if (executable(path)) return path;
  }
  const char* search = std::getenv("PATH");
  std::istringstream dirs(search != nullptr ? search : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && executable(dir + "/" + name)) return dir + "/" + name;
  }
  return "";
}

std::string env_or(const char* name, const std::string& otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : otherwise;
}

constexpr const char* kWhatToBuild = "hm230diag vx424diag regio32 regio32_record";

// The Windows build tree BUILD with its loader, or why it cannot run here.
Wine wine_for(const std::string& build) {
  Wine w{.build = build};
  const std::string exe = build + "/bin/hm230diag.exe";
  const std::string preset = fs::path(build).filename().string();
  const std::string how_to_build =
      "cmake --preset " + preset + " && ninja -C build/" + preset + " " + kWhatToBuild + ", or set DAQ_WINDOWS_BUILD";
  for (const std::string& file :
       {exe, build + "/bin/vx424diag.exe", build + "/bench/Regio32.dll", build + "/record/Regio32.dll"}) {
    if (!fs::exists(file)) {
      w.unavailable = "no " + file + " (" + how_to_build + ")";
      return w;
    }
  }
  const unsigned machine = pe_machine(exe);
  if (machine != kMachineX86 && machine != kMachineX64) {
    w.unavailable = exe + " is no 32-bit or 64-bit x86 Windows program";
    return w;
  }
  const bool x86 = machine == kMachineX86;
  const std::string given_loader = env_or("DAQ_WINE", "");
  w.loader = !given_loader.empty() ? given_loader
             : x86                 ? find_program({"/usr/lib/wine/wine"}, "wine")
                                   : find_program({"/usr/lib/wine/wine64"}, "wine64");
  if (!given_loader.empty() && !executable(w.loader)) {
    w.unavailable = "DAQ_WINE names no program that runs: " + w.loader;
    return w;
  }
  if (!executable(w.loader)) {
    w.unavailable =
        x86 ? "the programs of " + build +
                  " are 32-bit and 32-bit Wine is not installed (apt-get install wine wine32:i386, as "
                  "./daq test does; where this machine runs no 32-bit code: wine64 and build/windows64)"
            : "the programs of " + build + " are 64-bit and wine64 is not installed (apt-get install wine64)";
    return w;
  }
  w.server = find_program({fs::path(w.loader).parent_path() / "wineserver", "/usr/lib/wine/wineserver"}, "wineserver");
  if (w.server.empty()) {
    w.unavailable = "Wine's server (wineserver) is not installed";
    return w;
  }
  w.prefix = env_or("WINEPREFIX", build + "/wineprefix");
  const fs::path tree(build);
  w.label = std::string(x86 ? "32-bit" : "64-bit") + " programs of " +
            (tree.parent_path().filename() / tree.filename()).string() + " under " + w.loader;
  return w;
}

// DAQ_WINDOWS_BUILD, else build/windows, else (no 32-bit Wine) build/windows64.
Wine find_wine() {
  const char* given = std::getenv("DAQ_WINDOWS_BUILD");
  if (given != nullptr && *given != '\0') return wine_for(given);
  Wine w = wine_for(WINDOWS_BUILD);
  if (w.unavailable.empty()) return w;
  Wine w64 = wine_for(WINDOWS64_BUILD);
  if (w64.unavailable.empty()) return w64;
  return w;
}

// A run of a Windows program under Wine; DLL_FOLDER is put on its DLL path.
ts::Launch under_wine(const Wine& w, const std::string& program, const std::string& dll_folder) {
  return {.program = w.loader,
          .args = {w.build + "/bin/" + program + ".exe"},
          .trace = false,
          .env = {"WINEPATH=Z:" + dll_folder}};
}

ts::Launch recorded_under_wine(const Wine& w, const std::string& program, const std::string& file) {
  ts::Launch launch = under_wine(w, program, w.technician);
  launch.env.push_back("REGIO_RECORD=Z:" + file);
  return launch;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// Once per process: the environment of every Wine run, the prefix, the
// server, the technician's folder, and a run of each kind before any is
// timed. Returns why Wine did not run the programs; empty when it did.
std::string start_wine(Wine& w) {
  unsetenv("DISPLAY");  // no window: Wine's null graphics driver
  unsetenv("WAYLAND_DISPLAY");
  setenv("WINEPREFIX", w.prefix.c_str(), 1);
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  // As the tests start Wine: without address randomisation, which once in a
  // while takes an address Wine's loader needs.
  personality(personality(0xFFFFFFFF) | ADDR_NO_RANDOMIZE);
  if (!fs::exists(w.prefix + "/system.reg")) {
    fs::create_directories(w.prefix);
    const ts::Run boot = ts::run({.program = w.loader, .args = {"wineboot", "--init"}, .trace = false});
    if (boot.status != 0) return "Wine could not make a prefix in " + w.prefix + ": " + first_line(boot.err);
    ts::run({.program = w.loader,
             .args = {"reg", "add", "HKCU\\Software\\Wine\\Drivers", "/v", "Graphics", "/d", "null", "/f"},
             .trace = false});
  }
  // Status 2: a server is up already; it serves as well. What is started
  // here writes to files, so that the server and the services it starts
  // hold no pipe of whoever started the benchmark (ctest waits for its pipe).
  ts::run({.program = w.server, .args = {"-p10"}, .trace = false});

  w.technician = ts::scratch_dir() + "/technician";
  fs::create_directories(w.technician);
  fs::copy_file(w.build + "/record/Regio32.dll", w.technician + "/Regio32.dll");
  fs::copy_file(w.build + "/bench/Regio32.dll", w.technician + "/Regio32_real.dll");

  const ts::Run plain = ts::run(under_wine(w, "vx424diag", w.build + "/bench"));
  if (plain.out.empty()) return "Wine did not run vx424diag.exe (" + w.label + "): " + first_line(plain.err);
  const ts::Run recorded = ts::run(recorded_under_wine(w, "vx424diag", ts::scratch_dir() + "/first.regrec"));
  if (recorded.out != plain.out)
    return "the recording Regio32.dll did not run vx424diag.exe: " + first_line(recorded.err);
  // From here on, a process that a run leaves behind comes to this one, which
  // collects it after the run: its time counts.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  return "";
}

Wine& wine() {
  static Wine w = [] {
    Wine found = find_wine();
    try {
      if (found.unavailable.empty()) found.failed = start_wine(found);
    } catch (const std::exception& e) {
      found.failed = e.what();
    }
    return found;
  }();
  return w;
}

struct Costs {
  Seconds plain, recorded;
  std::string plain_out;
  int plain_status = 0;
};

// One plain and one recorded run of PROGRAM into FILE, added to SUM; returns
// what went wrong, empty when the two runs agree.
std::string plain_and_recorded(const Wine& w, const std::string& program, const std::string& file, Costs& sum) {
  fs::remove(file);
  ts::Run plain, recorded;
  const Seconds p = seconds_of(under_wine(w, program, w.build + "/bench"), plain);
  const Seconds r = seconds_of(recorded_under_wine(w, program, file), recorded);
  if (recorded.out != plain.out || recorded.status != plain.status)
    return program + ": the recorded run differs from the plain one (status " + std::to_string(recorded.status) +
           ", plain " + std::to_string(plain.status) + "): " + first_line(recorded.err);
  if (!fs::exists(file) || fs::file_size(file) == 0) return program + ": no recording: " + first_line(recorded.err);
  sum.plain.cpu += p.cpu;
  sum.plain.wall += p.wall;
  sum.recorded.cpu += r.cpu;
  sum.recorded.wall += r.wall;
  sum.plain_out = plain.out;
  sum.plain_status = plain.status;
  return "";
}

// The Linux program answered from the Windows run's recording prints what the
// Windows program printed (read back from code page 932 and CR LF).
std::string replayed_on_linux(const std::string& program, const std::string& file, const Costs& windows) {
  const ts::Run again = ts::run({.program = LINUX_BIN_DIR "/" + program,
                                 .trace = false,
                                 .env = {"LD_LIBRARY_PATH=" REPLAY_LIB_DIR, "REGIO_REPLAY=" + file}});
  if (again.out != ts::from_windows_text(windows.plain_out) || again.status != windows.plain_status)
    return program + ": the recording made under Wine replays otherwise on Linux (status " +
           std::to_string(again.status) + "): " + first_line(again.err);
  return "";
}

void BM_RecordUnderWine(benchmark::State& state, const char* program, const char* start_program) {
  const Wine& w = wine();
  if (!w.unavailable.empty()) {
    state.SkipWithError(("skipped: " + w.unavailable).c_str());
    return;
  }
  if (!w.failed.empty()) {
    state.SkipWithError(w.failed.c_str());
    return;
  }
  state.SetLabel(w.label);
  const std::string file = ts::scratch_dir() + "/" + program + "-wine.regrec";
  const std::string start_file = ts::scratch_dir() + "/start-wine.regrec";
  Costs run, start;
  std::string wrong;
  try {
    for (auto _ : state) {
      wrong = plain_and_recorded(w, program, file, run);
      if (wrong.empty() && start_program != nullptr) wrong = plain_and_recorded(w, start_program, start_file, start);
      if (!wrong.empty()) break;
    }
    if (wrong.empty()) wrong = replayed_on_linux(program, file, run);
  } catch (const std::exception& e) {  // a program that could not start, or hung
    wrong = e.what();
  }
  if (!wrong.empty()) {
    state.SkipWithError(wrong.c_str());
    return;
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["plain_cpu_s"] = run.plain.cpu / runs;
  state.counters["recorded_per_plain"] = run.recorded.cpu / run.plain.cpu;
  state.counters["recorded_per_plain_wall"] = run.recorded.wall / run.plain.wall;
  state.counters["recording_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
  if (start_program != nullptr) {
    state.counters["start_cpu_s"] = start.plain.cpu / runs;
    state.counters["start_recorded_cpu_s"] = start.recorded.cpu / runs;
    state.counters["recorded_per_plain_past_start"] =
        (run.recorded.cpu - start.recorded.cpu) / (run.plain.cpu - start.plain.cpu);
  }
}

BENCHMARK_CAPTURE(BM_RecordUnderWine, hm230diag, "hm230diag", "vx424diag")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RecordUnderWine, vx424diag, "vx424diag", nullptr)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
