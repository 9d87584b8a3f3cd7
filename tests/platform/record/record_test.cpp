// Recording and replay of the driver calls: every console program recorded
// on its default bench replays without the bench to the same output and
// status; a program that departs from its recording is stopped at that call;
// a recording cut short or corrupted gets one line; a bench with one fault
// shows in the comparison at the first call it changes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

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
  const char* program;
  const char* keys;
};

// The sampling checks end at their prompt with E (vx428chk first takes its
// number of XB-300 boards); the others need no key.
const ProgramCase kPrograms[] = {
    {"vx424chk", "E"}, {"hm230chk", "E"}, {"vx412chk", "E"}, {"vx420chk", "E"},  {"vx416chk", "E"},
    {"vx422chk", "E"}, {"vx414chk", "E"}, {"vx410chk", "E"}, {"vx428chk", "8E"}, {"vx418chk", "E"},
    {"vx426chk", "E"}, {"hm236diag", ""}, {"vx420diag", ""}, {"vx414diag", ""},  {"vx424diag", ""},
    {"hm230diag", ""}, {"vx412diag", ""}, {"vx418diag", ""}, {"vx424bdiag", ""}, {"vx416diag", ""},
    {"hm232diag", ""}, {"hm234diag", ""}, {"vx410diag", ""}, {"vx422diag", ""},  {"dx510diag", ""},
};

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

INSTANTIATE_TEST_SUITE_P(Record, EveryProgram, testing::ValuesIn(kPrograms),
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
       c[8] = 2;
       return c;
     },
     "a recording of format version 2; this program reads version 1"},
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

INSTANTIATE_TEST_SUITE_P(Windows, UnderWine, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<ProgramCase>& p) { return p.param.program; });

}  // namespace
