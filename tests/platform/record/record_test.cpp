// Recording and replay of the driver calls: every console program recorded
// on its default bench replays without the bench to the same output and
// status; a program that departs from its recording is stopped at that call;
// a recording cut short or corrupted gets one line; a bench with one fault
// shows in the comparison at the first call it changes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zstd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "program_list.h"
#include "run_program.h"

namespace {

namespace ts = testing_support;
using testing_support::Launch;
using testing_support::run;
using testing_support::scratch_dir;

const std::string kRecordDir = RECORD_LIB_DIR;
const std::string kReplayDir = REPLAY_LIB_DIR;
const std::string kBench = BENCH_LIBRARY;
const std::string kTool = REPLAY_TOOL;
const std::string kProbe = PROBE_PROGRAM;
const std::string kLinuxBin = LINUX_BIN_DIR;

constexpr int kDeparture = 97;
constexpr int kBadRecording = 98;

int g_files = 0;
std::string new_file(const std::string& name) { return scratch_dir() + "/" + std::to_string(++g_files) + name; }

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The launch with the recording library in front of the bench.
Launch recorded(Launch launch, const std::string& file) {
  launch.env.push_back("LD_LIBRARY_PATH=" + kRecordDir);
  launch.env.push_back("REGIO_RECORD=" + file);
  launch.env.push_back("REGIO_RECORD_DRIVER=" + kBench);
  return launch;
}

// The launch answered from a recording. A bench file that cannot be read
// shows that no bench answers.
Launch replayed(Launch launch, const std::string& file) {
  launch.env.push_back("LD_LIBRARY_PATH=" + kReplayDir);
  launch.env.push_back("REGIO_REPLAY=" + file);
  launch.bench = "this is no bench file";
  launch.trace = false;
  return launch;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    out.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// The tool's output and status.
ts::Run tool(const std::vector<std::string>& args) {
  return run(Launch{.program = kTool, .args = args, .trace = false});
}

// ------------------------------------------------ every console program

struct ProgramCase {
  std::string program;
  std::string keys;
};

// Every console program of the list (console/programs.txt), with the keys
// that end it on its default bench: the sampling checks end at their prompt
// with E (vx428chk first takes its number of XB-300 boards); the others need
// no key.
std::vector<ProgramCase> every_program() {
  std::vector<ProgramCase> cases;
  for (const ts::ListedProgram& p : ts::console_programs()) cases.push_back({p.name, p.keys});
  return cases;
}

// Shown by name in the test list, not as bytes.
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.program; }

class EveryProgram : public testing::TestWithParam<ProgramCase> {};

// The recorded run is the plain run (output, status, the bench's trace),
// and the replay without the bench gives the same output and status.
TEST_P(EveryProgram, RecordedOnItsDefaultBenchReplaysWithoutIt) {
  const ProgramCase& c = GetParam();
#ifdef DAQ_SANITIZED
  // Its 94 million calls, three times, take minutes under the sanitizers;
  // the plain build runs it, and hm232diag and hm234diag drain memories here.
  if (std::string(c.program) == "hm230diag") GTEST_SKIP() << "hm230diag runs in the plain build";
#endif
  const Launch launch{.program = c.program, .keys = c.keys};
  const ts::Run plain = run(launch);
  const std::string file = new_file(std::string(c.program) + ".regrec");
  const ts::Run rec = run(recorded(launch, file));
  EXPECT_EQ(rec.out, plain.out);
  EXPECT_EQ(rec.status, plain.status);
  EXPECT_EQ(rec.trace, plain.trace);
  EXPECT_EQ(rec.err, plain.err);

  const ts::Run again = run(replayed(launch, file));
  EXPECT_EQ(again.out, plain.out);
  EXPECT_EQ(again.status, plain.status);
  EXPECT_EQ(again.err, plain.err);
}

INSTANTIATE_TEST_SUITE_P(Record, EveryProgram, testing::ValuesIn(every_program()),
                         [](const testing::TestParamInfo<ProgramCase>& p) { return p.param.program; });

// The bench's interrupt (SIGINT during a wait that never ends): the replay
// is interrupted at the same call, with the same output.
TEST(Record, AnInterruptedRunReplaysToTheSameInterrupt) {
  const Launch launch{.program = "vx424diag",
                      .bench =
                          "[clock]\ninterrupt_ms = 18000\n[[board]]\nslot = 0\nmodel = \"VX-424\"\n"
                          "fifo = \"never_full\"\n"};
  const std::string file = new_file("interrupted.regrec");
  const ts::Run rec = run(recorded(launch, file));
  ASSERT_EQ(rec.status, testing_support::interrupted_status());
  const ts::Run again = run(replayed(launch, file));
  EXPECT_EQ(again.status, rec.status);
  EXPECT_EQ(again.out, rec.out);
  EXPECT_EQ(again.err, "");
  EXPECT_NE(slurp(file).size(), 0u);
  const ts::Run dump = tool({"--dump", file});
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("# SIGINT (2) during "), std::string::npos);
}

// A recording that cannot be written changes nothing the program sees; one
// line says so.
TEST(Record, ARecordingThatCannotBeWrittenLeavesTheRunAsItIs) {
  const Launch launch{.program = "vx412diag"};
  const ts::Run plain = run(launch);
  const std::string file = scratch_dir() + "/no such folder/x.regrec";
  const ts::Run rec = run(recorded(launch, file));
  EXPECT_EQ(rec.out, plain.out);
  EXPECT_EQ(rec.status, plain.status);
  EXPECT_EQ(rec.trace, plain.trace);
  EXPECT_EQ(rec.err, "regio32 record: " + file +
                         ": the recording cannot be written (No such file or directory); the program goes on "
                         "unrecorded\n");
}

// A copy of the recording library installed as the driver (a technician's
// slip: Regio32.dll copied to Regio32_real.dll) is refused with one line:
// the program meets no driver, as without the maker's library, and its run
// is recorded and replays.
TEST(Record, ACopyOfTheRecordingLibraryAsTheDriverIsRefused) {
  const std::string copy = new_file("-copy.so");
  write(copy, slurp(kRecordDir + "/libregio32.so"));
  const std::string file = new_file("copy.regrec");
  Launch launch = recorded(Launch{.program = "vx412diag"}, file);
  launch.env.back() = "REGIO_RECORD_DRIVER=" + copy;
  const ts::Run rec = run(launch);
  EXPECT_EQ(
      rec.err.substr(0, rec.err.find('\n') + 1),
      "regio32 record: " + copy + ": cannot load the driver library (that is a recording library, not the driver)\n");
  Launch no_driver = recorded(Launch{.program = "vx412diag"}, new_file("none.regrec"));
  no_driver.env.back() = "REGIO_RECORD_DRIVER=" + new_file("-no-such-library.so");
  const ts::Run none = run(no_driver);
  EXPECT_EQ(rec.out, none.out);
  EXPECT_EQ(rec.status, none.status);
  const ts::Run again = run(replayed(Launch{.program = "vx412diag"}, file));
  EXPECT_EQ(again.out, rec.out);
  EXPECT_EQ(again.status, rec.status);
}

// Switched off (the library left in front of the real one for good): the
// program runs as without it, and no recording appears anywhere, not even
// under the default name in the working folder.
TEST(Record, SwitchedOffRecordsNothing) {
  const std::string folder = new_file("off");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const Launch launch{.program = "vx412diag", .cwd = folder};
  const ts::Run plain = run(launch);
  Launch off = recorded(launch, "off");
  const ts::Run rec = run(off);
  EXPECT_EQ(rec.out, plain.out);
  EXPECT_EQ(rec.status, plain.status);
  EXPECT_EQ(rec.trace, plain.trace);
  EXPECT_EQ(rec.err, "");
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// ------------------------------------------------ the probe program

const std::string kProbeBench = "[[board]]\nslot = 0\nmodel = \"VX-424\"\n";
const std::vector<std::string> kProbeCalls = {"open",      "start:0", "rb:0x07", "wb:0x03:0x81", "rb:0x05",
                                              "bb:0x00:4", "tick",    "rb:0x05", "stop",         "close"};

Launch probe(std::vector<std::string> calls) {
  return Launch{.program = kProbe, .args = std::move(calls), .bench = kProbeBench, .trace = false};
}

std::string probe_recording() {
  static const std::string file = [] {
    const std::string path = new_file("probe.regrec");
    const ts::Run rec = run(recorded(probe(kProbeCalls), path));
    EXPECT_EQ(rec.status, 0) << rec.err;
    return path;
  }();
  return file;
}

// A signal the program raises itself and handles: recorded, passed on to
// its handler; in the replay the program raises it again, once.
TEST(Replay, ASignalTheProgramHandlesComesAgainAtTheSamePlace) {
  const std::vector<std::string> calls = {"catch", "open", "start:0", "rb:0x07", "raise", "rb:0x05", "close"};
  const std::string file = new_file("caught.regrec");
  const ts::Run rec = run(recorded(probe(calls), file));
  ASSERT_EQ(rec.status, 0) << rec.err;
  EXPECT_EQ(rec.out, "open 0 266\nstart 0 0xd000\nrb 0x11\ncaught\nrb 0x2\nclose 0\n");
  const ts::Run again = run(replayed(probe(calls), file));
  EXPECT_EQ(again.out, rec.out);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
  EXPECT_NE(tool({"--dump", file})
                .out.find("ReadByte(0xd000, 0x07) = 0x11\n# SIGINT (2) between calls, raised by the program\n"),
            std::string::npos);
}

// A signal the program handles that comes during a register call (the
// bench's interrupt, inside a read of a fold): the program's handler runs
// once the call is back, and the recording holds it between that call and
// the next, where the replay raises it again.
TEST(Replay, ASignalTheProgramHandlesInARegisterCallComesBetweenCalls) {
  const std::vector<std::string> calls = {"catch", "open", "start:0", "aab:2000", "rb:0x05", "close"};
  Launch launch = probe(calls);
  launch.bench = "[clock]\ninterrupt_ms = 1\n" + kProbeBench;
  const std::string file = new_file("caught-in-call.regrec");
  const ts::Run rec = run(recorded(launch, file));
  ASSERT_EQ(rec.status, 0) << rec.err;
  ASSERT_NE(rec.out.find("caught\n"), std::string::npos) << rec.out;
  const ts::Run again = run(replayed(launch, file));
  EXPECT_EQ(again.out, rec.out);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
  const std::string dump = tool({"--dump", file}).out;
  EXPECT_NE(dump.find("# SIGINT (2) between calls\n"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("# SIGINT (2) during"), std::string::npos) << dump;
}

TEST(Replay, TheProbeReplaysEveryKindOfCall) {
  const ts::Run plain = run(probe(kProbeCalls));
  const ts::Run again = run(replayed(probe(kProbeCalls), probe_recording()));
  EXPECT_EQ(again.out, plain.out);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
}

struct Departure {
  const char* what;
  std::vector<std::string> calls;
  const char* line;  // after "regio32 replay: "
};

// The recording: open, start, ReadByte 0x07, WriteByte 0x03 0x81, ReadByte
// 0x05, ReadByteBlock 0x00 4, tick, ReadByte 0x05, stop, close.
const Departure kDepartures[] = {
    {"one extra read",
     {"open", "start:0", "rb:0x07", "wb:0x03:0x81", "rb:0x05", "rb:0x05"},
     "call 6: recorded ReadByteBlock(0xd000, 0x00, 4), asked ReadByte(0xd000, 0x05)"},
    {"another offset",
     {"open", "start:0", "rb:0x06"},
     "call 3: recorded ReadByte(0xd000, 0x07) = 0x11, asked ReadByte(0xd000, 0x06)"},
    {"another value written",
     {"open", "start:0", "rb:0x07", "wb:0x03:0x80"},
     "call 4: recorded WriteByte(0xd000, 0x03, 0x81), asked WriteByte(0xd000, 0x03, 0x80)"},
    {"another width",
     {"open", "start:0", "rw:0x07"},
     "call 3: recorded ReadByte(0xd000, 0x07) = 0x11, asked ReadWord(0xd000, 0x07)"},
    {"another count",
     {"open", "start:0", "rb:0x07", "wb:0x03:0x81", "rb:0x05", "bb:0x00:5"},
     "call 6: recorded ReadByteBlock(0xd000, 0x00, 4), asked ReadByteBlock(0xd000, 0x00, 5)"},
    {"another slot",
     {"open", "start:1"},
     "call 2: recorded Start_Driver(0, 2) = 0 io_base=0xd000, asked Start_Driver(1, 2)"},
    {"an early end", {"open", "start:0"}, "call 3: recorded ReadByte(0xd000, 0x07) = 0x11, but the program ended"},
    {"a call past the end",
     {"open", "start:0", "rb:0x07", "wb:0x03:0x81", "rb:0x05", "bb:0x00:4", "tick", "rb:0x05", "stop", "close",
      "close"},
     "call 11: recorded the program's end, asked Close_Driver()"},
};

void PrintTo(const Departure& d, std::ostream* os) { *os << d.what; }

class Departing : public testing::TestWithParam<Departure> {};

// Stopped at that call with one line and status 97; what came before is
// printed as it was.
TEST_P(Departing, IsStoppedAtThatCall) {
  const Departure& d = GetParam();
  const ts::Run again = run(replayed(probe(d.calls), probe_recording()));
  EXPECT_EQ(again.status, kDeparture);
  EXPECT_EQ(again.err, std::string("regio32 replay: ") + d.line + "\n");
  const ts::Run plain = run(probe(kProbeCalls));
  const std::vector<std::string> done = lines(again.out);
  const std::vector<std::string> all = lines(plain.out);
  ASSERT_LE(done.size(), all.size());
  for (size_t i = 0; i < done.size(); ++i) EXPECT_EQ(done[i], all[i]);
}

INSTANTIATE_TEST_SUITE_P(Replay, Departing, testing::ValuesIn(kDepartures),
                         [](const testing::TestParamInfo<Departure>& p) {
                           std::string name = p.param.what;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

// ------------------------------------------------ recordings that cannot be used

struct Damage {
  const char* what;
  std::string (*damage)(const std::string&);
  const char* says;  // after "regio32 replay: FILE: "
};

const Damage kDamages[] = {
    {"cut_in_its_last_chunk", [](const std::string& b) { return b.substr(0, b.size() - 9); },
     "the recording is cut short after call 0"},
    {"cut_after_its_header", [](const std::string& b) { return b.substr(0, b.find("system=linux\n") + 13); },
     "the recording is cut short after call 0"},
    {"a_byte_changed",
     [](const std::string& b) {
       std::string c = b;
       c[c.size() - 12] = static_cast<char>(c[c.size() - 12] ^ 0x20);
       return c;
     },
     "the recording is corrupted after call 0"},
    {"no_recording", [](const std::string&) { return std::string("Open_Driver() = 0\n"); },
     "not a recording of driver calls"},
    {"a_newer_version",
     [](const std::string& b) {
       std::string c = b;
       c[8] = 4;
       return c;
     },
     "a recording of format version 4; this program reads version 3"},
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }

class Damaged : public testing::TestWithParam<Damage> {};

TEST_P(Damaged, GetsOneLine) {
  const Damage& d = GetParam();
  const std::string file = new_file("damaged.regrec");
  write(file, d.damage(slurp(probe_recording())));
  const ts::Run again = run(replayed(probe(kProbeCalls), file));
  EXPECT_EQ(again.status, kBadRecording);
  const std::vector<std::string> err = lines(again.err);
  ASSERT_EQ(err.size(), 1u) << again.err;
  EXPECT_EQ(err[0].rfind("regio32 replay: " + file + ": " + d.says, 0), 0u) << err[0];
  const ts::Run dump = tool({"--dump", file});
  EXPECT_EQ(dump.status, kBadRecording);
  EXPECT_EQ(lines(dump.err).size(), 1u) << dump.err;
}

INSTANTIATE_TEST_SUITE_P(Replay, Damaged, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& p) { return p.param.what; });

TEST(Replay, WithoutARecordingStopsAtTheFirstCall) {
  Launch launch = replayed(probe(kProbeCalls), "");
  const ts::Run again = run(launch);
  EXPECT_EQ(again.status, kBadRecording);
  EXPECT_EQ(again.err, "regio32 replay: REGIO_REPLAY names no recording\n");
  EXPECT_EQ(again.out, "");
}

// ------------------------------------------------ the dump and the comparison

TEST(Dump, ShowsEveryCallInTheTraceFormat) {
  const ts::Run dump = tool({"--dump", probe_recording()});
  ASSERT_EQ(dump.status, 0) << dump.err;
  std::vector<std::string> calls;
  for (const std::string& line : lines(dump.out))
    if (line.rfind("# ", 0) != 0) calls.push_back(line);
  // clang-format off
  const std::vector<std::string> expected = {
      "Open_Driver() = 0 [0x10a -1 -1 -1 -1 -1 -1 -1]",
      "Start_Driver(0, 2) = 0 io_base=0xd000",
      "ReadByte(0xd000, 0x07) = 0x11",
      "WriteByte(0xd000, 0x03, 0x81)",
      "ReadByte(0xd000, 0x05) = 0x02",
      "ReadByteBlock(0xd000, 0x00, 4)",
  };
  // clang-format on
  ASSERT_GE(calls.size(), expected.size() + 1);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(calls[i], expected[i]);
  EXPECT_EQ(calls[6].rfind("  0x", 0), 0u) << "the block's contents under it";
  EXPECT_EQ(calls.back().rfind("Close_Driver() = 0", 0), 0u);
  EXPECT_NE(dump.out.find("# program=record_probe\n# arg=open\n"), std::string::npos);
  EXPECT_NE(dump.out.find("# end: 10 calls\n"), std::string::npos);
}

TEST(Dump, FoldsARunOfIdenticalCalls) {
  const std::string file = new_file("run.regrec");
  std::vector<std::string> calls = {"open", "start:0"};
  for (int i = 0; i < 1000; ++i) calls.push_back("rb:0x05");
  ASSERT_EQ(run(recorded(probe(calls), file)).status, 0);
  const ts::Run dump = tool({"--dump", "--numbers", file});
  EXPECT_NE(dump.out.find("\n3: ReadByte(0xd000, 0x05) = 0x02 [x 1000]\n"), std::string::npos) << dump.out;
}

// A bench that differs in one fault: the comparison names the first call it
// changes (the board ID register reads 0x55 from its fourth read on) and
// every call after (a run of two here).
TEST(Compare, ABenchWithOneFaultShowsAtTheFirstCallItChanges) {
  const std::vector<std::string> calls = {"open", "start:0", "rb:7", "rb:7", "rb:7", "rb:7", "rb:7", "close"};
  const std::string healthy = new_file("healthy.regrec");
  const std::string faulty = new_file("faulty.regrec");
  ASSERT_EQ(run(recorded(probe(calls), healthy)).status, 0);
  Launch fault = probe(calls);
  fault.bench = kProbeBench + "[[board.read]]\noffset = 0x07\nafter = 3\nvalue = 0x55\n";
  ASSERT_EQ(run(recorded(fault, faulty)).status, 0);
  const ts::Run diff = tool({"--diff", healthy, faulty});
  EXPECT_EQ(diff.status, 1);
  EXPECT_EQ(diff.out,
            "calls 6 to 7: ReadByte(0xd000, 0x07): recorded 0x11, bench 0x55\n"
            "8 calls compared, 2 answered otherwise\n");
  EXPECT_EQ(tool({"--diff", healthy, healthy}).out, "8 calls compared, 0 answered otherwise\n");
}

// A self-test on a bench whose status register has bit 0x20 stuck set: the
// first difference is a read of that register, and the program then goes
// another way.
TEST(Compare, ASelfTestOnAFaultyBenchGoesAnotherWay) {
  const std::string board = "[[board]]\nslot = 0\nmodel = \"VX-424\"\n";
  const std::string healthy = new_file("vx424diag.regrec");
  const std::string faulty = new_file("vx424diag-fault.regrec");
  run(recorded(Launch{.program = "vx424diag", .bench = board}, healthy));
  run(recorded(Launch{.program = "vx424diag", .bench = board + "[[board.read]]\noffset = 0x05\nset = 0x20\n"}, faulty));
  const ts::Run diff = tool({"--diff", healthy, faulty});
  EXPECT_EQ(diff.status, 1);
  const std::vector<std::string> out = lines(diff.out);
  ASSERT_GE(out.size(), 2u);
  EXPECT_NE(out[0].find(": ReadByte(0xd000, 0x05): recorded 0x"), std::string::npos) << diff.out;
  EXPECT_NE(out.back().find("then the program went another way"), std::string::npos) << diff.out;
}

// ------------------------------------------------ how a run ends

// The probe started with the recording library, its output thrown away,
// without waiting for it.
pid_t start_recorded_probe(const std::vector<std::string>& calls, const std::string& file) {
  static const std::string bench = ts::scratch_file("probe-bench.toml", kProbeBench);
  std::vector<std::string> words = {kProbe};
  words.insert(words.end(), calls.begin(), calls.end());
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setenv("LD_LIBRARY_PATH", kRecordDir.c_str(), 1);
  setenv("REGIO_RECORD", file.c_str(), 1);
  setenv("REGIO_RECORD_DRIVER", kBench.c_str(), 1);
  setenv("REGIO_BENCH", bench.c_str(), 1);
  unsetenv("REGIO_TRACE");
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// A signal that comes while the recording library is inside its writer (here
// blocked on writing the header into a full pipe) is put off until the
// writer is done: the recording is whole, the signal in it, and the replay
// ends the same way.
struct EndingSignal {
  const char* name;
  int sig;
};
const EndingSignal kEndingSignals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
void PrintTo(const EndingSignal& e, std::ostream* os) { *os << e.name; }

class InsideTheWriter : public testing::TestWithParam<EndingSignal> {};

TEST_P(InsideTheWriter, ASignalLeavesAWholeRecording) {
  const EndingSignal& e = GetParam();
  const std::string fifo = new_file("header.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int in = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(in, 0);
  ASSERT_EQ(fcntl(in, F_SETPIPE_SZ, 4096), 4096);
  const pid_t pid = start_recorded_probe({"note:" + std::string(8000, 'x'), "open", "start:0", "rb:0x07"}, fifo);
  // The pipe full: the writer waits in the header.
  int queued = 0;
  for (int i = 0; i < 500 && queued < 4096; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(ioctl(in, FIONREAD, &queued), 0);
  }
  ASSERT_EQ(queued, 4096);
  kill(pid, e.sig);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  fcntl(in, F_SETFL, 0);
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(in, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  close(in);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), e.sig);

  const std::string file = new_file("put-off.regrec");
  write(file, bytes);
  const ts::Run dump = tool({"--dump", file});
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("Open_Driver() = 0 [0x10a -1 -1 -1 -1 -1 -1 -1]\n# " + std::string(e.name) + " (" +
                          std::to_string(e.sig) + ") between calls\n# end: 1 calls\n"),
            std::string::npos)
      << dump.out;
  const ts::Run again = run(replayed(probe({"note:" + std::string(8000, 'x'), "open", "start:0", "rb:0x07"}), file));
  EXPECT_EQ(again.status, 128 + e.sig);
  EXPECT_EQ(again.err, "");
}

INSTANTIATE_TEST_SUITE_P(Record, InsideTheWriter, testing::ValuesIn(kEndingSignals),
                         [](const testing::TestParamInfo<EndingSignal>& p) { return p.param.name; });

// A run killed before its first chunk leaves the header: a recording, cut
// short, that the replay and the dump name as such.
TEST(Record, AKillBeforeTheFirstChunkLeavesARecordingCutShort) {
  const std::vector<std::string> calls = {"open", "start:0", "rb:0x07", "kill:9", "rb:0x05"};
  const std::string file = new_file("killed.regrec");
  const ts::Run rec = run(recorded(probe(calls), file));
  ASSERT_EQ(rec.status, 128 + SIGKILL);
  const ts::Run again = run(replayed(probe(calls), file));
  EXPECT_EQ(again.status, kBadRecording);
  EXPECT_EQ(again.err, "regio32 replay: " + file + ": the recording is cut short after call 0\n");
  const ts::Run dump = tool({"--dump", file});
  EXPECT_EQ(dump.status, kBadRecording);
  EXPECT_NE(dump.out.find("# program=record_probe\n"), std::string::npos) << dump.out;
  EXPECT_EQ(dump.err, "regio_replay: " + file + ": the recording is cut short after call 0\n");
}

// A disk that fills up as the end is written on a signal (a file size limit
// of 1024 bytes stands in for it): one line on stderr says the recording is
// cut short.
TEST(Record, ARecordingThatFailsAtItsEndOnASignalSaysSo) {
  const std::vector<std::string> calls = {"open", "start:0", "bb:0x00:64", "raise", "rb:0x05"};
  // A note that makes the header about 1000 bytes: it fits, the chunk does not.
  const std::string pilot = new_file("pilot.regrec");
  std::vector<std::string> args = {"note:"};
  args.insert(args.end(), calls.begin(), calls.end());
  run(recorded(probe(args), pilot));
  const std::string bytes = slurp(pilot);
  ASSERT_GT(bytes.size(), 16u);
  const size_t header = 16 + static_cast<uint8_t>(bytes[12]) + 256u * static_cast<uint8_t>(bytes[13]);
  ASSERT_LT(header, 1000u);
  ASSERT_GT(bytes.size(), 1040 - (1000 - header));
  std::string words = "'" + kProbe + "' note:" + std::string(1000 - header, 'x');
  for (const std::string& call : calls) words += " " + call;

  const std::string file = new_file("full.regrec");
  Launch launch = recorded(probe({}), file);
  launch.program = "/bin/bash";
  launch.args = {"-c", "ulimit -f 1; trap '' XFSZ; exec " + words};
  const ts::Run rec = run(launch);
  EXPECT_EQ(rec.status, ts::interrupted_status());
  EXPECT_EQ(rec.err, "regio32 record: " + file +
                         ": the recording cannot be written (File too large); the recording is cut short\n");
  EXPECT_EQ(tool({"--dump", file}).status, kBadRecording);
}

// ------------------------------------------------ what a reader is given

// A recording followed by bytes without end (a device, a pipe that stays
// open): the dump reads it as it comes and ends at its end record.
TEST(Dump, ReadsARecordingThatNeverEndsAsItComes) {
  const std::string command = "timeout 20 '" + kTool + "' --dump <(cat '" + probe_recording() +
                              "'; exec sleep 30 2>/dev/null); status=$?; kill $! 2>/dev/null; exit $status";
  const ts::Run dump = run(Launch{.program = "/bin/bash", .args = {"-c", command}, .trace = false});
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("# end: 10 calls\n"), std::string::npos) << dump.out;
}

// The header of a recording made of the probe, and a zstd frame of `size`
// bytes whose first are `head` and the rest zeros, compressed as it goes.
std::string frame_of(const std::string& head, uint64_t size) {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
  std::string out;
  std::vector<char> piece(1 << 20, 0), buffer(ZSTD_CStreamOutSize());
  for (uint64_t done = 0; done < size;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(piece.size(), size - done));
    std::fill(piece.begin(), piece.end(), 0);
    if (done == 0) std::memcpy(piece.data(), head.data(), head.size());
    done += n;
    ZSTD_inBuffer in{piece.data(), n, 0};
    const ZSTD_EndDirective end = done == size ? ZSTD_e_end : ZSTD_e_continue;
    for (bool more = true; more;) {
      ZSTD_outBuffer o{buffer.data(), buffer.size(), 0};
      const size_t left = ZSTD_compressStream2(cctx, &o, &in, end);
      out.append(buffer.data(), o.pos);
      more = end == ZSTD_e_end ? left != 0 : in.pos < in.size;
    }
  }
  ZSTD_freeCCtx(cctx);
  return out;
}

// A chunk's lengths are checked against the format's limit (256 MiB a
// column) before anything is allocated, and a frame is read no further
// than they say: neither chunk takes the memory it asks for.
struct Oversized {
  const char* what;
  std::string head;  // the chunk's two lengths as varints
  uint64_t size;     // what the frame expands to
};
const Oversized kOversized[] = {
    {"lengths_over_the_limit", std::string("\x80\x80\x80\xa0\x01\x00", 6), 64},  // 320 MiB of records
    {"a_frame_longer_than_its_lengths", std::string("\x10\x00", 2), 700ull << 20},
};
void PrintTo(const Oversized& o, std::ostream* os) { *os << o.what; }

class OversizedChunk : public testing::TestWithParam<Oversized> {};

TEST_P(OversizedChunk, IsRefusedInLittleMemory) {
#ifdef DAQ_SANITIZED
  GTEST_SKIP() << "a memory limit and the sanitizers' shadow memory do not go together";
#endif
  const Oversized& o = GetParam();
  const std::string recording = slurp(probe_recording());
  const size_t header = 16 + static_cast<uint8_t>(recording[12]) + 256 * static_cast<uint8_t>(recording[13]);
  const std::string file = new_file("oversized.regrec");
  write(file, recording.substr(0, header) + frame_of(o.head, o.size));
  const ts::Run dump = run(Launch{.program = "/bin/bash",
                                  .args = {"-c", "ulimit -v 200000; exec '" + kTool + "' --dump '" + file + "'"},
                                  .trace = false});
  EXPECT_EQ(dump.status, kBadRecording);
  EXPECT_EQ(dump.err, "regio_replay: " + file + ": the recording is corrupted after call 0 (chunk lengths)\n");
}

INSTANTIATE_TEST_SUITE_P(Dump, OversizedChunk, testing::ValuesIn(kOversized),
                         [](const testing::TestParamInfo<Oversized>& p) { return p.param.what; });

// Calls that fold for a few calls at a time, 1.2 million of them (0x11,
// 0x11, 0x02 again and again): their records fill more than one chunk, and
// the replay answers every call.
TEST(Replay, ManyShortFoldsReplay) {
  const std::vector<std::string> calls = {"open", "start:0", "aab:400000", "close"};
  const std::string file = new_file("short-folds.regrec");
  const ts::Run rec = run(recorded(probe(calls), file));
  ASSERT_EQ(rec.status, 0) << rec.err;
  EXPECT_EQ(rec.out, "open 0 266\nstart 0 0xd000\naab 14400000\nclose 0\n");
  const ts::Run again = run(replayed(probe(calls), file));
  EXPECT_EQ(again.out, rec.out);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
}

// A recording of format version 1 (before folds: runs alone, two columns a
// chunk) is still read: ReadByte(0xd000, 0x07) = 0x11, a run of three
// ReadByte(0xd000, 0x05) = 0x02, a tick of 5 and the end.
TEST(Dump, ReadsARecordingOfTheFirstFormat) {
  const std::string records(
      "\x04\x80\xa0\x03\x07\x11"
      "\x84\x03\x80\xa0\x03\x05\x02"
      "\x0a\x0a"
      "\x11\x05",
      17);
  const std::string times("\x00\x01\x01\x02", 4);
  const std::string chunk = std::string(1, static_cast<char>(records.size())) + "\x04" + records + times;
  std::string frame(ZSTD_compressBound(chunk.size()), '\0');
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
  frame.resize(ZSTD_compress2(cctx, frame.data(), frame.size(), chunk.data(), chunk.size()));
  ZSTD_freeCCtx(cctx);
  const std::string info = "program=record_probe\n";
  const std::string file = new_file("version1.regrec");
  write(file, std::string("REGIOREC\x01\x00\x00\x00", 12) + static_cast<char>(info.size()) + std::string(3, '\0') +
                  info + frame);
  const ts::Run dump = tool({"--dump", "--numbers", file});
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(dump.out,
            "# program=record_probe\n"
            "1: ReadByte(0xd000, 0x07) = 0x11\n"
            "2: ReadByte(0xd000, 0x05) = 0x02 [x 3]\n"
            "5: Regio_Tick_ms() = 5\n"
            "6: # end: 5 calls\n");
}

// Another program or other arguments can only depart from a recording: the
// replay refuses them with the departure status before the program runs.
TEST(Replay, AnotherProgramOrOtherArgumentsDepart) {
  const std::string file = probe_recording();
  std::vector<std::string> same = {"--same", file, "record_probe"};
  same.insert(same.end(), kProbeCalls.begin(), kProbeCalls.end());
  const ts::Run ok = tool(same);
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.err, "");
  const std::string recorded =
      "record_probe open start:0 rb:0x07 wb:0x03:0x81 rb:0x05 bb:0x00:4 tick rb:0x05 stop close";
  const ts::Run other_args = tool({"--same", file, "record_probe", "1", "2", "3"});
  EXPECT_EQ(other_args.status, kDeparture);
  EXPECT_EQ(other_args.err, "regio_replay: " + file + ": recorded " + recorded + ", asked record_probe 1 2 3\n");
  const ts::Run other_program = tool({"--same", file, "vx424chk"});
  EXPECT_EQ(other_program.status, kDeparture);
  EXPECT_EQ(other_program.err, "regio_replay: " + file + ": recorded " + recorded + ", asked vx424chk\n");
}

// ------------------------------------------------ Windows

// Under Wine (run by the Windows build's tests, which set DAQ_WINDOWS_BUILD
// and DAQ_WINE): the recording Regio32.dll in front of the bench DLL, set up
// as a technician sets it up (the real library beside it as
// Regio32_real.dll), records a Windows program's run; the Linux program
// replays it to the same output and status; every console program.
class UnderWine : public testing::TestWithParam<ProgramCase> {};

TEST_P(UnderWine, ARecordingReplaysTheSameOnLinux) {
  if (!ts::windows_programs()) GTEST_SKIP() << "runs in the Windows build's tests under Wine";
  const std::string windows = std::getenv("DAQ_WINDOWS_BUILD");
  const ProgramCase& c = GetParam();
  const std::string folder = new_file("-technician");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  write(folder + "/Regio32.dll", slurp(windows + "/record/Regio32.dll"));
  write(folder + "/Regio32_real.dll", slurp(windows + "/bench/Regio32.dll"));
  const std::string file = new_file(std::string(c.program) + "-wine.regrec");
  Launch launch{.program = c.program, .keys = c.keys, .trace = false};
  launch.env = {"LD_LIBRARY_PATH=" + folder, "REGIO_RECORD=Z:" + file};
  const ts::Run rec = run(launch);
  ASSERT_EQ(rec.err, "");

  Launch linux_launch{.program = kLinuxBin + "/" + c.program, .keys = c.keys};
  const ts::Run again = run(replayed(linux_launch, file));
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(again.out, rec.out);
  EXPECT_EQ(again.status, rec.status);
  const ts::Run dump = tool({"--dump", file});
  EXPECT_NE(dump.out.find("# program=" + std::string(c.program) + "\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("# system=windows\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Windows, UnderWine, testing::ValuesIn(every_program()),
                         [](const testing::TestParamInfo<ProgramCase>& p) { return p.param.program; });

}  // namespace
