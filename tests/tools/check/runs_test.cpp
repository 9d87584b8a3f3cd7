// daq_check's runs end to end: a deadline and a signal reach everything a
// program started, the run is over when the program is (whatever it left
// behind), a program is judged by how it ended, every ending signal leaves
// a whole record, and each program's trace is kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/personality.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "check_fixture.h"
#include "run_program.h"

extern char** environ;

namespace {

using namespace check_fixture;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_support::Launch;
using testing_support::run;
using testing_support::scratch_dir;
using testing_support::scratch_file;

std::string last_line(const std::string& text) {
  const size_t end = text.size() - (text.ends_with('\n') ? 1 : 0);
  const size_t start = text.rfind('\n', end - 1) + 1;
  return text.substr(start, end - start);
}

// A probe program: a shell script in the scratch folder.
std::string probe(const std::string& name, const std::string& script) {
  const std::string path = scratch_file(name, "#!/bin/sh\n" + script);
  chmod(path.c_str(), 0755);
  return path;
}

double seconds_since(Clock::time_point begin) { return std::chrono::duration<double>(Clock::now() - begin).count(); }

// daq_check started here, so that a test can signal it at a chosen point.
struct Started {
  pid_t pid = -1;
  std::string out_path, err_path;
};

Started start(const std::vector<std::string>& args, const std::string& bench_text, const std::string& tag) {
  Started s{.out_path = scratch_dir() + "/" + tag + ".out", .err_path = scratch_dir() + "/" + tag + ".err"};
  const std::string bench = scratch_file(tag + ".toml", bench_text);
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("REGIO_")) env_text.emplace_back(*e);
  }
  env_text.push_back("REGIO_BENCH=" + bench);
  const std::string exe = testing_support::program_path("daq_check");
  std::vector<std::string> argv_text = {exe};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, s.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, s.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_EQ(posix_spawn(&s.pid, exe.c_str(), &files, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&files);
  return s;
}

// Waits until daq_check's output holds `text` (false after 20 s).
bool wait_for(const Started& s, const std::string& text) {
  const Clock::time_point end = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < end) {
    if (read_file(s.out_path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Its exit status; -1 (and it is killed) when it is still running after `limit` seconds.
int finish(const Started& s, double limit) {
  const Clock::time_point end =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
  int wstatus = 0;
  while (waitpid(s.pid, &wstatus, WNOHANG) == 0) {
    if (Clock::now() >= end) {
      kill(s.pid, SIGKILL);
      waitpid(s.pid, &wstatus, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// A program that leaves a child behind with its output: the run is over
// when the program is. A non-interactive shell's background job ignores
// SIGINT, so only the deadline's reach to the whole group (and the end of
// what is left once the program has ended) stops it.
TEST(DaqCheckRuns, AProgramsLeftoverChildNeitherHoldsTheRunNorOutlivesItsDeadline) {
  if (testing_support::windows_programs()) GTEST_SKIP() << "shell probes";
  struct Case {
    const char* name;
    const char* child_and_program;
    const char* deadline;
    bool stopped;  // at its deadline
  };
  const Case cases[] = {
      {"ends at once, its child goes on", "exit 255", "2", false},
      {"hangs, its child too", "exec sleep 3", "1", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string marker = scratch_dir() + "/leftover-alive-" + std::to_string(++n);
    const std::string program =
        probe("leftover.sh", "echo started\n(sleep 3; touch " + marker + ") &\n" + c.child_and_program + "\n");
    const Clock::time_point begin = Clock::now();
    const auto r = run(check({"--deadline", c.deadline, program}, std::nullopt));
    EXPECT_LT(seconds_since(begin), c.stopped ? 2.5 : 1.5) << c.name << "\n" << r.out;
    EXPECT_EQ(r.status, 2) << c.name;  // no board of a self-test in its output
    EXPECT_EQ(r.out.find("stopped at its deadline") != std::string::npos, c.stopped) << c.name << "\n" << r.out;
    if (c.stopped) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3500) - (Clock::now() - begin));
      EXPECT_FALSE(fs::exists(marker)) << c.name << ": the child outlived the deadline";
    }
  }
}

// A program that came to its normal end is judged on what it printed, even
// when the deadline (or an interrupt) came first: here a deadline that comes
// while the program waits, and a program that does not let SIGINT stop it.
// (The program ignores SIGINT from its first line on; the deadline comes
// half a second later, so that it never meets the shell before that line.)
TEST(DaqCheckRuns, AFinishedProgramIsNotJudgedStoppedAtTheDeadline) {
  if (testing_support::windows_programs()) GTEST_SKIP() << "shell probes";
  const std::string program =
      probe("unstoppable.sh", "trap '' INT\nsleep 1\nexec " + testing_support::program_path("dx510diag") + "\n");
  const auto r = run(check({"--deadline", "0.5", program}, board(0, "DX-510")));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("deadline"), std::string::npos) << r.out;
  EXPECT_EQ(last_line(r.out),
            "==== " + program +
                ": PASS; programs: 1 passed, 0 failed, 0 not checked; boards: 1 passed, 0 failed, 0 not checked");
}

// Ctrl-C, SIGTERM or SIGHUP in the first program of `all`: the program
// stops, and the summary, the JUnit report and the log are written with
// every board the tally counts, those never reached included; nothing waits
// for what the program left behind.
TEST(DaqCheckRuns, EveryEndingSignalLeavesAWholeRecord) {
  if (testing_support::windows_programs()) GTEST_SKIP() << "signals";
  const std::string bench = board(0, "VX-410", "fifo = \"never_full\"\n") + board(6, "DX-510", "") +
                            "[[board]]\nslot = 7\nmodel = \"VX-424B\"\n";
  const struct {
    int signal;
    const char* by;
  } cases[] = {{SIGINT, "Ctrl-C"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
  for (const auto& c : cases) {
    const std::string dir = scratch_dir() + "/signal-" + std::to_string(c.signal);
    fs::remove_all(dir);
    const std::string station = scratch_file("signal-station.toml", "[[board]]\nslot = 6\nlabel = \"back\"\n");
    const Started s = start({"--log", dir, "--station", station, "all"}, bench, "signal");
    ASSERT_TRUE(wait_for(s, "サンプリング中")) << read_file(s.out_path) << read_file(s.err_path);
    const Clock::time_point sent = Clock::now();
    kill(s.pid, c.signal);
    EXPECT_EQ(finish(s, 5), 130) << c.by;
    EXPECT_LT(seconds_since(sent), 3.0) << c.by;
    const std::string out = read_file(s.out_path);
    const std::string tally =
        std::string("==== all: INTERRUPTED: the run was stopped by ") + c.by +
        "; programs: 0 passed, 0 failed, 3 not checked; boards: 0 passed, 0 failed, 3 not checked";
    EXPECT_EQ(last_line(out), tally) << out;
    EXPECT_NE(out.find("not checked: slot 6 (DX-510): not run: the run was stopped by " + std::string(c.by)),
              std::string::npos)
        << out;

    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.is_directory()) folders.push_back(e.path());
    }
    ASSERT_EQ(folders.size(), 1u) << c.by;
    EXPECT_EQ(last_line(read_file((folders[0] / "summary.txt").string())), tally);
    EXPECT_NE(read_file((folders[0] / "junit.xml").string()).find("</testsuites>"), std::string::npos);
    const std::string history = read_file(dir + "/history.csv");
    for (const std::string row : {",,0,0,VX-410,checked,,,not checked,,\n", ",back,6,,DX-510,checked,,,not checked,,\n",
                                  ",,7,,VX-424,checked,,,not checked,,\n"}) {
      EXPECT_NE(history.find(row), std::string::npos) << c.by << ": no row " << row << " in\n" << history;
    }
  }
}

// A signal to daq_check while a program's leftover child holds its output
// (and ignores SIGINT): daq_check ends at once, and so does the child.
TEST(DaqCheckRuns, ASignalDoesNotWaitForALeftoverChild) {
  if (testing_support::windows_programs()) GTEST_SKIP() << "signals";
  const std::string marker = scratch_dir() + "/signal-leftover-alive";
  fs::remove(marker);
  const std::string program =
      probe("signal-leftover.sh", "echo started\n(sleep 3; touch " + marker + ") &\nexec sleep 3\n");
  const Started s = start({program}, "", "signal-leftover");
  ASSERT_TRUE(wait_for(s, "started"));
  const Clock::time_point sent = Clock::now();
  kill(s.pid, SIGTERM);
  EXPECT_EQ(finish(s, 8), 130);
  EXPECT_LT(seconds_since(sent), 1.5);
  std::this_thread::sleep_for(std::chrono::milliseconds(3500) - (Clock::now() - sent));
  EXPECT_FALSE(fs::exists(marker)) << "the child outlived the run";
}

// REGIO_TRACE with `all`: each program's trace in a file of its own beside
// the one named, named in its summary.
TEST(DaqCheckRuns, EachProgramsTraceIsKept) {
  const std::string dir = scratch_dir() + "/traces";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string trace = dir + "/run.trace";
  Launch launch = check({"all"}, board(0, "VX-424") + board(6, "DX-510"));
  launch.env.push_back("REGIO_TRACE=" + trace);
  const auto r = run(launch);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* program : {"vx424diag", "dx510diag"}) {
    const std::string path = trace + "." + program;
    EXPECT_NE(r.out.find("trace: " + path + "\n"), std::string::npos) << r.out;
    std::string text = read_file(path);
    if (testing_support::windows_programs()) text = testing_support::from_windows_text(text);
    EXPECT_TRUE(text.starts_with("Open_Driver")) << path << ":\n" << text.substr(0, 200);
  }
  EXPECT_EQ(read_file(trace + ".vx424diag").find("0xD600"), std::string::npos) << "vx424diag starts no DX-510";
  EXPECT_FALSE(fs::exists(trace)) << "no trace of daq_check's own";
}

// Windows: with no Regio32.dll to be found, what the technician needs to read.
TEST(DaqCheckRuns, NoDriverLibrarySaysWhatToDo) {
  if (!testing_support::windows_programs()) GTEST_SKIP() << "Linux links the driver library";
  const std::string out_path = scratch_dir() + "/no-driver.out";
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (!entry.starts_with("REGIO_") && !entry.starts_with("WINEPATH=")) env_text.emplace_back(entry);
  }
  const char* wine = std::getenv("DAQ_WINE");
  std::vector<std::string> argv_text = {wine != nullptr ? wine : "wine", testing_support::program_path("daq_check"),
                                        "dx510diag"};
  std::vector<char*> argv, envp;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  // as the suite starts Wine: without address randomisation
  personality(personality(0xFFFFFFFF) | ADDR_NO_RANDOMIZE);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&files, scratch_dir().c_str());
  Started s{.out_path = out_path, .err_path = "/dev/null"};
  ASSERT_EQ(posix_spawnp(&s.pid, argv[0], &files, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&files);
  EXPECT_EQ(finish(s, 120), 2);
  const std::string out = testing_support::from_windows_text(read_file(out_path));
  EXPECT_NE(out.find("problem: Regio32.dll not found: install the maker's driver, or for practice put bench\\ on PATH "
                     "(README.txt, section 6)\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("status 53"), std::string::npos) << out;
}

}  // namespace
