// The trace under what a file system, a reader, another program or a signal
// can throw at it, and its folding of long repeating passes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_fixture.h"

namespace {

using regio_test::one_board;
using regio_test::read_file;
using regio_test::scratch_dir;
using regio_test::write_file;

class Trace : public regio_test::Bench {};

// --- folding ------------------------------------------------------------------

// A scan loop that polls twice between scans: the pair of polls is a run,
// and the run is one line of the group.
TEST_F(Trace, RunsFoldInsideAGroup) {
  ASSERT_EQ(open(one_board("VX-410"), true), 0);
  int32_t base = 0;
  Start_Driver(0, 2, &base);
  for (int i = 0; i < 5; ++i) {
    WriteWord(base, 0x0A, 0x80);
    ReadWord(base, 0x0E);  // the board ID
    ReadWord(base, 0x0E);
  }
  WriteWord(base, 0x0A, 0x80);
  EXPECT_EQ(trace_text(),
            "Open_Driver() = 0 [0x10d -1 -1 -1 -1 -1 -1 -1]\n"
            "Start_Driver(0, 2) = 0 io_base=0xd000\n"
            "{\n"
            "WriteWord(0xd000, 0x0a, 0x80)\n"
            "ReadWord(0xd000, 0x0e) = 0x0016 [x 2]\n"
            "} [x 5]\n"
            "WriteWord(0xd000, 0x0a, 0x80)\n"
            "Close_Driver() = 0\n");
}

// Passes of 2 to 64 lines fold, as an adjustment display's do; a pass of 65
// lines stays unfolded.
TEST_F(Trace, PassesOfUpTo64LinesFold) {
  for (const int length : {2, 11, 40, 64, 65}) {
    ASSERT_EQ(open(one_board("VX-424"), true), 0) << length;
    int32_t base = 0;
    Start_Driver(0, 2, &base);
    for (int pass = 0; pass < 10; ++pass) {
      for (int i = 0; i < length; ++i) WriteByte(base, 0x09, i);
    }
    const std::string text = trace_text();
    std::string folded = "Open_Driver() = 0 [0x10a -1 -1 -1 -1 -1 -1 -1]\nStart_Driver(0, 2) = 0 io_base=0xd000\n{\n";
    char line[64];
    for (int i = 0; i < length; ++i) {
      std::snprintf(line, sizeof line, "WriteByte(0xd000, 0x09, 0x%x)\n", i);
      folded += line;
    }
    folded += "} [x 10]\nClose_Driver() = 0\n";
    if (length <= 64) {
      EXPECT_EQ(text, folded) << length;
    } else {
      EXPECT_EQ(testing_support::trace_lines(text).size(), 10u * 65 + 3) << length;
    }
  }
}

// A program run with its standard input held open: what stays waiting.
struct Held {
  pid_t pid = -1;
  int keys = -1;
};

Held start_held(const std::string& program, const std::string& bench, const std::string& trace,
                const std::string& keys) {
  int in[2];
  if (pipe(in) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    close(in[0]);
    close(in[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    setenv("REGIO_BENCH", bench.c_str(), 1);
    setenv("REGIO_TRACE", trace.c_str(), 1);
    const std::string path = testing_support::program_path(program);
    execl(path.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  if (write(in[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return {};
  return {pid, in[1]};
}

// Ten seconds of adjustment display (ended by the bench's Ctrl-C) trace in
// a few kilobytes, as any pass that repeats (it was 35 MB a second).
TEST(TraceOfPrograms, LongAdjustmentDisplayStaysSmall) {
  const std::string bench = write_file("adjust.toml", one_board("VX-424") + "[clock]\ninterrupt_ms = 10000\n");
  const std::string trace = scratch_dir() + "/adjust.trace";
  const Held run = start_held("vx424chk", bench, trace, "C1");
  ASSERT_GT(run.pid, 0);
  int status = 0;
  waitpid(run.pid, &status, 0);
  close(run.keys);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  const std::string text = read_file(trace);
  EXPECT_LT(text.size(), 16'000u);
  EXPECT_NE(text.find("} [x "), std::string::npos);
}

// vx410chk polls twice between its single scans: its scan loop folds.
TEST(TraceOfPrograms, ScanLoopWithDoublePollsFolds) {
  const auto r = testing_support::run({.program = "vx410chk", .keys = "E"});
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(r.trace.size(), 4'000u);
  EXPECT_NE(r.trace.find("ReadWord(0xd000, 0x0a) = 0x0122 [x 2]\n} [x "), std::string::npos) << r.trace;
}

// --- opening ------------------------------------------------------------------

std::string fresh_fifo(const std::string& name) {
  const std::string path = scratch_dir() + "/" + name;
  unlink(path.c_str());
  EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
  return path;
}

// A named pipe that nobody reads is refused at once (it blocked the open
// for ever); one that is read gets the trace.
TEST_F(Trace, NamedPipeIsRefusedWithoutAReaderAndWrittenWithOne) {
  trace_path = fresh_fifo("unread.fifo");
  setenv("REGIO_BENCH", write_file("fifo.toml", one_board("VX-424")).c_str(), 1);
  setenv("REGIO_TRACE", trace_path.c_str(), 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Open_Driver(table), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "regio32: " + trace_path + ": cannot write the trace file (a named pipe that nobody reads)\n");
  Close_Driver();  // the next Open_Driver looks at REGIO_TRACE again

  const int reader = ::open(trace_path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(Open_Driver(table), 0);
  ReadByte(0xD000, 0x05);
  Close_Driver();
  char text[256];
  const ssize_t n = read(reader, text, sizeof text);
  close(reader);
  EXPECT_EQ(std::string(text, n > 0 ? static_cast<size_t>(n) : 0),
            "Open_Driver() = 0 [0x10a -1 -1 -1 -1 -1 -1 -1]\nReadByte(0xd000, 0x05) = 0xff\nClose_Driver() = 0\n");
  unsetenv("REGIO_TRACE");
}

// A trace path that names the bench or a unit file, by any name, is refused
// before anything is emptied.
TEST_F(Trace, TraceThatWouldOverwriteTheBenchOrAUnitFileIsRefused) {
  const std::string bench_text = one_board("VX-424");
  const std::string bench = write_file("kept.toml", bench_text);
  const std::string units = write_file("units.toml", "[[unit]]\n");
  const std::string link = scratch_dir() + "/kept-link.toml";
  unlink(link.c_str());
  ASSERT_EQ(symlink(bench.c_str(), link.c_str()), 0);
  const struct {
    std::string trace;
    const char* variable;
  } cases[] = {
      {bench, "REGIO_BENCH"}, {link, "REGIO_BENCH"}, {scratch_dir() + "/./kept.toml", "REGIO_BENCH"},
      {units, "QAI8_UNITS"},  {units, "QAO4_UNITS"},
  };
  for (const auto& c : cases) {
    Close_Driver();
    setenv("REGIO_BENCH", bench.c_str(), 1);
    setenv("REGIO_TRACE", c.trace.c_str(), 1);
    setenv(c.variable, c.variable == std::string("REGIO_BENCH") ? bench.c_str() : units.c_str(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Open_Driver(table), -1) << c.trace;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "regio32: " + c.trace + ": the trace would overwrite the file of " + c.variable + "\n");
    unsetenv("QAI8_UNITS");
    unsetenv("QAO4_UNITS");
  }
  EXPECT_EQ(read_file(bench), bench_text);
  EXPECT_EQ(read_file(units), "[[unit]]\n");
}

// Two programs with one trace path: the second is refused, and the first
// one's trace stays whole.
TEST_F(Trace, SecondProgramOnATracePathIsRefused) {
  const std::string bench = write_file("two.toml", one_board("VX-424"));
  trace_path = scratch_dir() + "/two.trace";
  setenv("REGIO_BENCH", bench.c_str(), 1);
  setenv("REGIO_TRACE", trace_path.c_str(), 1);
  int opened[2], go_on[2];
  ASSERT_EQ(pipe(opened), 0);
  ASSERT_EQ(pipe(go_on), 0);
  const pid_t first = fork();
  if (first == 0) {
    int32_t t[REGIO_SLOTS];
    const char result = Open_Driver(t) == 0 ? 'y' : 'n';
    ReadByte(0xD000, 0x05);
    (void)!write(opened[1], &result, 1);
    char c;
    (void)!read(go_on[0], &c, 1);
    Close_Driver();
    _exit(0);
  }
  char result = 0;
  ASSERT_EQ(read(opened[0], &result, 1), 1);
  EXPECT_EQ(result, 'y');
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Open_Driver(table), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "regio32: " + trace_path + ": another program is tracing into this file\n");
  Close_Driver();
  ASSERT_EQ(write(go_on[1], "x", 1), 1);
  int status = 0;
  waitpid(first, &status, 0);
  EXPECT_EQ(read_file(trace_path),
            "Open_Driver() = 0 [0x10a -1 -1 -1 -1 -1 -1 -1]\nReadByte(0xd000, 0x05) = 0xff\nClose_Driver() = 0\n");
  for (int fd : {opened[0], opened[1], go_on[0], go_on[1]}) close(fd);
  // once the first has ended, the path is free again
  ASSERT_EQ(Open_Driver(table), 0);
  EXPECT_EQ(trace_text(), "Open_Driver() = 0 [0x10a -1 -1 -1 -1 -1 -1 -1]\nClose_Driver() = 0\n");
}

// --- failures while writing -----------------------------------------------------

struct Probe {
  int status = -1;
  std::string err;
};

// Runs `body` in a child process with stderr collected; the child ends with
// exit status 0 unless `body` ends it otherwise.
template <typename Body>
Probe probe(Body body) {
  const std::string err_path = scratch_dir() + "/probe.err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, STDERR_FILENO);
    body();
    _exit(0);
  }
  Probe p;
  waitpid(pid, &p.status, 0);
  p.err = read_file(err_path);
  return p;
}

// Distinct lines, so that nothing folds: some 40 bytes a call.
void distinct_calls(int count) {
  int32_t t[REGIO_SLOTS];
  Open_Driver(t);
  int32_t base = 0;
  Start_Driver(0, 2, &base);
  for (int i = 0; i < count; ++i) WriteWord(base, 0x12, i);
}

// A full disk: one line on stderr, however many buffers fail; the program
// goes on and ends as it would.
TEST_F(Trace, FullDiskIsReportedOnceAndChangesNothingElse) {
  setenv("REGIO_BENCH", write_file("full.toml", one_board("VX-426")).c_str(), 1);
  setenv("REGIO_TRACE", "/dev/full", 1);
  const Probe p = probe([] {
    distinct_calls(20'000);  // some 800 KB: a dozen buffers
    Close_Driver();
    distinct_calls(10);
    std::exit(3);
  });
  unsetenv("REGIO_TRACE");
  EXPECT_TRUE(WIFEXITED(p.status) && WEXITSTATUS(p.status) == 3) << p.status;
  EXPECT_EQ(p.err,
            "regio32: /dev/full: cannot write the trace file (No space left on device); the trace ends here\n"
            "regio32: /dev/full: cannot write the trace file (No space left on device); the trace ends here\n");
}

TEST(TraceOfPrograms, FullDiskLeavesTheProgramsOutputAndStatus) {
  const auto plain = testing_support::run({.program = "vx424chk", .keys = "E", .trace = false});
  const auto full =
      testing_support::run({.program = "vx424chk", .keys = "E", .trace = false, .env = {"REGIO_TRACE=/dev/full"}});
  EXPECT_EQ(full.out, plain.out);
  EXPECT_EQ(full.status, plain.status);
  EXPECT_EQ(full.err, plain.err +
                          "regio32: /dev/full: cannot write the trace file (No space left on device); the trace ends "
                          "here\n");
}

// A reader that goes away: no SIGPIPE, one line, and the program ends as it
// would untraced (its own SIGPIPE, from its output, stays as it was).
TEST_F(Trace, ReaderThatGoesAwayIsReportedOnce) {
  const std::string fifo = fresh_fifo("gone.fifo");
  setenv("REGIO_BENCH", write_file("gone.toml", one_board("VX-426")).c_str(), 1);
  setenv("REGIO_TRACE", fifo.c_str(), 1);
  const Probe p = probe([&] {
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    int32_t t[REGIO_SLOTS];
    Open_Driver(t);
    close(reader);
    int32_t base = 0;
    Start_Driver(0, 2, &base);
    for (int i = 0; i < 5000; ++i) WriteWord(base, 0x12, i);
    Close_Driver();
    std::exit(4);
  });
  unsetenv("REGIO_TRACE");
  EXPECT_TRUE(WIFEXITED(p.status) && WEXITSTATUS(p.status) == 4) << p.status;
  EXPECT_EQ(p.err, "regio32: " + fifo + ": cannot write the trace file (Broken pipe); the trace ends here\n");
}

// A signal that comes while the buffer is being written: the handler writes
// the rest, never again what went out. The reader takes 4 KB and then stops
// until the program is blocked on the full pipe; it then sends SIGTERM.
TEST_F(Trace, SignalDuringABufferWriteWritesNothingTwice) {
  const std::string fifo = fresh_fifo("slow.fifo");
  setenv("REGIO_BENCH", write_file("slow.toml", one_board("VX-426")).c_str(), 1);
  setenv("REGIO_TRACE", fifo.c_str(), 1);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_GT(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(reader);
    distinct_calls(100'000);
    _exit(0);
  }
  int waiting = 0;
  while (waiting < 4096) {  // the program writes until the pipe is full, then waits
    ioctl(reader, FIONREAD, &waiting);
    usleep(1000);
  }
  kill(pid, SIGTERM);
  fcntl(reader, F_SETFL, 0);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(reader, buf, sizeof buf)) != 0;) {
    if (n > 0) text.append(buf, static_cast<size_t>(n));
  }
  close(reader);
  int status = 0;
  waitpid(pid, &status, 0);
  unsetenv("REGIO_TRACE");
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  const std::vector<std::string> lines = testing_support::trace_lines(text);
  ASSERT_GT(lines.size(), 1000u);  // 64 KB buffers of about 32-byte lines
  EXPECT_EQ(lines[0], "Open_Driver() = 0 [0x202 -1 -1 -1 -1 -1 -1 -1]");
  EXPECT_EQ(lines[1], "Start_Driver(0, 2) = 0 io_base=0xd000");
  char expected[64];
  for (size_t i = 2; i < lines.size(); ++i) {
    std::snprintf(expected, sizeof expected, "WriteWord(0xd000, 0x12, 0x%zx)", i - 2);
    ASSERT_EQ(lines[i], expected) << "line " << i + 1;
  }
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
