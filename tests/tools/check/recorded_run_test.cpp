// Recorded runs end to end: daq_check --record on racks with faults, the
// run folder it keeps, its replay with no bench (--replay), also of a run
// stopped by Ctrl-C, its comparison with the bench (--compare), a recording
// not written or missing, the runs kept as regression cases, and the test
// PC's recording DLL under Wine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "check_fixture.h"
#include "run_program.h"

namespace {

using namespace check_fixture;

namespace fs = std::filesystem;
using testing_support::Launch;
using testing_support::run;

// The one run folder that --log made under a folder.
fs::path only_run(const std::string& dir) {
  std::vector<fs::path> runs;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_directory()) runs.push_back(entry.path());
  }
  EXPECT_EQ(runs.size(), 1u) << dir;
  return runs.empty() ? fs::path() : runs[0];
}

// The console text without the programs' wall times, "(0.3 s)".
std::string without_durations(const std::string& text) {
  return std::regex_replace(text, std::regex(R"( \([0-9]+\.[0-9] s\)\n)"), "\n");
}

std::vector<std::string> csv_lines(const std::string& path) {
  std::vector<std::string> rows;
  std::istringstream in(read_file(path));
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

// The practice rack with its faults: every program fails on a board of its
// own, and each failure names its recording and the command that replays
// it; the replay of the run folder, with no bench at all, shows the same
// transcript, summary and verdict.
TEST(RecordedRun, AFailReplaysToTheSameTranscriptAndVerdict) {
  if (testing_support::windows_programs()) GTEST_SKIP() << "recorded runs replay on Linux";
  const std::string dir = testing_support::scratch_dir() + "/recorded-rack";
  const std::string station =
      testing_support::scratch_file("recorded-station.toml", "[[board]]\nslot = 3\nlabel = \"S/N 0416-2\"\n");
  const auto r = run(check({"--record", "--log", dir, "--station", station, "all"}, read_file(RACK_WITH_FAULTS)));
  ASSERT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  const std::string folder = only_run(dir).string();
  std::vector<std::string> order;
  for (const char* program : {"vx424diag", "vx416diag", "dx510diag"}) {
    const std::string recording = folder + "/" + program + ".regrec";
    EXPECT_TRUE(fs::is_regular_file(recording)) << recording;
    order.push_back(std::string("---- ") + program + ": FAIL: a check abnormal");
    order.push_back("recording: " + recording + "\nreplay: ./daq replay " + recording + "\n");
  }
  order.push_back(
      "==== all: FAIL; programs: 0 passed, 3 failed, 0 not checked; boards: 1 passed, 3 failed, 0 not checked\n");
  expect_in_order(r.out, order, "the recorded run");
  EXPECT_EQ(read_file(folder + "/summary.txt").find("recording: "), r.out.find("recording: ") - r.out.find("\n---- "));

  const std::string vx416 = folder + "/vx416diag.regrec";
  EXPECT_NE(read_file(folder + "/junit.xml")
                .find("\">recording: " + vx416 + "\nreplay: ./daq replay " + vx416 + "</failure>"),
            std::string::npos);
  const std::vector<std::string> rows = csv_lines(dir + "/history.csv");
  ASSERT_GT(rows.size(), 1u);
  EXPECT_TRUE(rows[0].ends_with(",result,recording,replay")) << rows[0];
  int abnormal = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].find(",ABNORMAL,") == std::string::npos) {
      EXPECT_TRUE(rows[i].ends_with(",,")) << rows[i];
    } else if (rows[i].find(",3,0,VX-416,") != std::string::npos) {
      ++abnormal;
      EXPECT_TRUE(rows[i].ends_with(",ABNORMAL," + vx416 + ",./daq replay " + vx416)) << rows[i];
    }
  }
  EXPECT_GT(abnormal, 0);

  // no bench answers the replay: a bench file that cannot be read
  const auto again = run(check({"--replay", folder}, "this is no bench file"));
  EXPECT_EQ(again.status, 1) << again.err;
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(without_durations(again.out), without_durations(r.out));
}

// A program stopped at its deadline: its replay is interrupted in the same
// step and judged the same.
TEST(RecordedRun, ARunStoppedAtItsDeadlineReplaysToTheSameStep) {
  if (testing_support::windows_programs()) GTEST_SKIP() << "recorded runs replay on Linux";
  const std::string dir = testing_support::scratch_dir() + "/recorded-deadline";
  const auto r = run(check({"--deadline", "1", "--record", "--log", dir, "all"},
                           board(1, "VX-418", "fifo = \"never_full\"\n") + board(6, "DX-510")));
  ASSERT_EQ(r.status, 1) << r.out << r.err;
  expect_in_order(r.out,
                  {"---- vx418diag: FAIL: a check abnormal",
                   "1     0xD100    0       VX-418                     finished before the deadline        stopped in: "
                   "サンプリング中．．．  finished            ABNORMAL",
                   "---- dx510diag: PASS: every check of every board normal"},
                  "recorded");
  const auto again = run(check({"--replay", only_run(dir).string()}, "this is no bench file"));
  EXPECT_EQ(again.status, 1) << again.err;
  EXPECT_EQ(without_durations(again.out), without_durations(r.out));
}

// A run stopped by Ctrl-C (or SIGTERM) in its first program: the program
// that had no turn leaves no recording, and the folder keeps what stopped
// the run. The replay stops the first program in the same call and lists
// the other as not run, with the same summary, JUnit report, history rows
// and status; --compare names it as not run and compares the rest.
TEST(RecordedRun, ARunStoppedByASignalReplaysAsStopped) {
  if (testing_support::windows_programs()) GTEST_SKIP() << "recorded runs replay on Linux";
  const std::string bench =
      testing_support::scratch_file("stopped.toml", board(1, "VX-418", "fifo = \"never_full\"\n") + board(6, "DX-510"));
  // the records without their times
  const auto junit_of = [](const std::string& dir) {
    return std::regex_replace(read_file(only_run(dir).string() + "/junit.xml"),
                              std::regex(R"( time="[^"]*"| timestamp="[^"]*")"), "");
  };
  const auto history_of = [](const std::string& dir) {
    std::vector<std::string> rows = csv_lines(dir + "/history.csv");
    for (std::string& row : rows) row.erase(0, row.find(','));
    return rows;
  };
  struct Case {
    int signal;
    const char* by;
  };
  for (const Case& c : {Case{SIGINT, "Ctrl-C"}, Case{SIGTERM, "SIGTERM"}}) {
    const std::string dir = testing_support::scratch_dir() + "/stopped-" + c.by;
    // the VX-418 waits for a full FIFO: stopped once it waits
    const Stopped r =
        stop_check({"--record", "--log", dir, "all"}, bench, {"==== vx418diag", "サンプリング中"}, c.signal);
    ASSERT_TRUE(r.sent) << r.out;
    ASSERT_EQ(r.status, 130) << r.out;
    const std::string by = std::string("the run was stopped by ") + c.by;
    expect_in_order(r.out,
                    {"---- vx418diag: ERROR: the boards could not be checked",
                     "not checked: slot 1 (VX-418): interrupted in: サンプリング中．．．",
                     "\nnot checked: slot 6 (DX-510): not run: " + by + "\n",
                     "\n==== all: INTERRUPTED: " + by +
                         "; programs: 0 passed, 0 failed, 2 not checked; boards: 0 passed, 0 failed, 2 not checked\n"},
                    c.by);
    const std::string folder = only_run(dir).string();
    EXPECT_TRUE(fs::exists(folder + "/vx418diag.regrec"));
    EXPECT_FALSE(fs::exists(folder + "/dx510diag.regrec"));
    expect_in_order(
        read_file(folder + "/run.toml"),
        {"\nstopped_by = \"" + std::string(c.by) + "\"\n", "\nname = \"vx418diag\"\nstopped = \"interrupted\"\n"},
        "run.toml");

    const std::string replayed = testing_support::scratch_dir() + "/stopped-replayed-" + c.by;
    const auto again = run(check({"--log", replayed, "--replay", folder}, "this is no bench file"));
    EXPECT_EQ(again.status, 130) << again.out << again.err;
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(without_durations(again.out), without_durations(r.out));
    // the cause as the summary names it, also in the recorded run's report
    EXPECT_NE(
        junit_of(dir).find("<testcase classname=\"dx510diag\" name=\"boards checked\"><error message=\"not run: " + by +
                           "\"/></testcase>"),
        std::string::npos)
        << junit_of(dir);
    EXPECT_EQ(junit_of(replayed), junit_of(dir));
    EXPECT_EQ(history_of(replayed), history_of(dir));
  }

  // the same run as an older daq_check kept it, without what stopped it: the
  // missing recording is a fault of the folder
  const fs::path older = fs::path(testing_support::scratch_dir()) / "stopped-older";
  fs::copy(only_run(testing_support::scratch_dir() + "/stopped-Ctrl-C"), older);
  const std::string run_toml = read_file((older / "run.toml").string());
  std::ofstream((older / "run.toml").string(), std::ios::binary)
      << std::regex_replace(run_toml, std::regex("stopped_by = .*\n|stopped = \"interrupted\"\n"), "");
  const auto old = run(check({"--replay", older.string()}, "this is no bench file"));
  EXPECT_EQ(old.status, 2) << old.out << old.err;
  expect_in_order(old.out,
                  {"---- vx418diag: ERROR: the boards could not be checked",
                   "problem: the program ended with status 130, not through its normal end",
                   "---- dx510diag: ERROR: the boards could not be checked", "\n==== all: ERROR; "},
                  "older");
  EXPECT_EQ(old.err, "regio32 replay: " + (older / "dx510diag.regrec").string() +
                         ": cannot read the recording (No such file or directory)\n");

  // --compare, on a healthy rack: the program that ran is compared, the other named
  const auto cmp = run(
      check({"--deadline", "10", "--compare", only_run(testing_support::scratch_dir() + "/stopped-Ctrl-C").string()},
            board(1, "VX-418") + board(6, "DX-510")));
  EXPECT_EQ(cmp.status, 1) << cmp.out << cmp.err;
  EXPECT_EQ(cmp.err, "");
  expect_in_order(cmp.out,
                  {"\n==== vx418diag\n", " answered otherwise",
                   "\n==== dx510diag\nnot compared: not run: the run was stopped by Ctrl-C\n"},
                  "compare");
  EXPECT_TRUE(cmp.out.ends_with("not compared: not run: the run was stopped by Ctrl-C\n")) << cmp.out;
}

// A run that was not stopped but whose folder lacks a recording: the
// program without one cannot be replayed, an ERROR that names the file.
TEST(RecordedRun, ARecordingMissingFromARunNotStoppedIsAnError) {
  if (testing_support::windows_programs()) GTEST_SKIP() << "recorded runs replay on Linux";
  const fs::path folder = fs::path(testing_support::scratch_dir()) / "rack-without-vx416diag";
  fs::copy(fs::path(RECORDED_RUNS) / "rack_with_faults", folder);
  fs::remove(folder / "vx416diag.regrec");
  const std::string missing = (folder / "vx416diag.regrec").string();
  const auto r = run(check({"--replay", folder.string()}, "this is no bench file"));
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_EQ(r.err, "regio32 replay: " + missing + ": cannot read the recording (No such file or directory)\n");
  expect_in_order(r.out,
                  {"---- vx424diag: FAIL: a check abnormal", "---- vx416diag: ERROR: the boards could not be checked",
                   "\nrecording: " + missing + "\n", "---- dx510diag: FAIL: a check abnormal", "\n==== all: ERROR; "},
                  "a recording missing");
  EXPECT_EQ(r.out.find("INTERRUPTED"), std::string::npos) << r.out;
}

// Where no recording driver stands in front of the driver library (on the
// test PC: a Regio32.dll that is not the recording one), the programs run
// as they would unrecorded: the same verdict, and the recording named as not
// written. Here a copy of daq_check and the program beside a bench library
// in the recording library's place.
TEST(RecordedRun, ARecordingNotWrittenLeavesTheVerdictAndIsNamed) {
  if (testing_support::windows_programs()) GTEST_SKIP() << "the copied tree is a Linux one";
  const fs::path tree = fs::path(testing_support::scratch_dir()) / "no-recorder";
  fs::create_directories(tree / "bin");
  fs::create_directories(tree / "record");
  for (const char* program : {"daq_check", "vx416diag"})
    fs::copy_file(testing_support::program_path(program), tree / "bin" / program);
  fs::copy_file(BENCH_LIBRARY, tree / "record/libregio32.so");
  const std::string bench = board(0, "VX-416", "[[board.read]]\noffset = 0x05\nclear = 0x20\n");
  const auto plain = run(check({"vx416diag"}, bench));
  ASSERT_EQ(plain.status, 1) << plain.out;

  const std::string dir = (tree / "records").string();
  Launch recorded = check({"--record", "--log", dir, "vx416diag"}, bench);
  recorded.program = (tree / "bin/daq_check").string();
  const auto r = run(recorded);
  EXPECT_EQ(r.status, plain.status) << r.err;
  const std::string recording = only_run(dir).string() + "/vx416diag.regrec";
  std::string expected = without_durations(plain.out);
  expected.insert(expected.rfind("\n==== "), "recording not written: " + recording + "\n");
  EXPECT_EQ(without_durations(r.out), expected);
  EXPECT_FALSE(fs::exists(recording));
  for (const std::string& row : csv_lines(dir + "/history.csv")) {
    if (row.find(",ABNORMAL") != std::string::npos) {
      EXPECT_TRUE(row.ends_with(",ABNORMAL,,")) << row;
    }
  }
}

// The comparison of a run with the bench: vx416diag's default bench is two
// VX-416 in slots 0 and 1; recorded on the same rack but with the second
// board's status bit 0x20 never set, the first call the default bench
// answers otherwise is a read of that board's status register, where only
// that bit differs. Against the rack it was recorded on, every answer agrees.
TEST(RecordedRun, CompareNamesTheFaultyBoardsFirstDifferingCall) {
  if (testing_support::windows_programs()) GTEST_SKIP() << "recorded runs are compared on Linux";
  const std::string dir = testing_support::scratch_dir() + "/recorded-compare";
  const std::string rack = board(0, "VX-416") + board(1, "VX-416", "[[board.read]]\noffset = 0x05\nclear = 0x20\n");
  ASSERT_EQ(run(check({"--record", "--log", dir, "vx416diag"}, rack)).status, 1);
  const std::string folder = only_run(dir).string();

  const auto cmp = run(check({"--compare", folder}, std::nullopt));
  EXPECT_EQ(cmp.status, 1) << cmp.out << cmp.err;
  std::istringstream lines(cmp.out);
  std::string blank, head, first;
  std::getline(lines, blank);
  std::getline(lines, head);
  std::getline(lines, first);
  EXPECT_EQ(blank + head, "==== vx416diag");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(first, m,
                               std::regex(R"(calls? [0-9]+( to [0-9]+)?: ReadByte\(0xd100, 0x05\): recorded )"
                                          R"(0x([0-9a-f]{2}), bench 0x([0-9a-f]{2}))")))
      << cmp.out;
  const unsigned long recorded = std::stoul(m[2].str(), nullptr, 16), on_bench = std::stoul(m[3].str(), nullptr, 16);
  EXPECT_EQ(recorded & 0x20u, 0u);
  EXPECT_EQ(on_bench, recorded | 0x20u);

  const auto same = run(check({"--compare", folder}, rack));
  EXPECT_EQ(same.status, 0) << same.out << same.err;
  EXPECT_TRUE(same.out.starts_with("\n==== vx416diag\n")) << same.out;
  EXPECT_TRUE(same.out.ends_with(" calls compared, 0 answered otherwise\n")) << same.out;
}

// Runs kept as regression cases: every folder under check/runs/ is a run
// folder as daq_check --record left it (or as a station sent it back). Its
// replay, with no bench at all, comes to every line of the summary it was
// recorded with (the wall times and the recording's own lines aside) and to
// the same exit status, also for a run that Ctrl-C stopped.
TEST(RecordedRun, KeptRunsReplayToTheirSummary) {
  if (testing_support::windows_programs()) GTEST_SKIP() << "recorded runs replay on Linux";
  int kept = 0;
  for (const auto& entry : fs::directory_iterator(RECORDED_RUNS)) {
    if (!fs::exists(entry.path() / "run.toml")) continue;
    ++kept;
    const std::string name = entry.path().filename().string();
    const auto r = run(check({"--replay", entry.path().string()}, "this is no bench file"));
    EXPECT_EQ(r.err, "") << name;
    std::vector<std::string> lines;
    // as a Windows station writes it: a byte-order mark and CR LF
    std::string text = read_file((entry.path() / "summary.txt").string());
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    std::erase(text, '\r');
    std::istringstream summary(without_durations(text));
    for (std::string line; std::getline(summary, line);) {
      if (!line.empty() && !line.starts_with("recording: ") && !line.starts_with("replay: ")) lines.push_back(line);
    }
    ASSERT_FALSE(lines.empty()) << name;
    expect_in_order(without_durations(r.out), lines, name);
    const std::string& tally = lines.back();
    EXPECT_EQ(r.status, tally.find(": PASS;") != std::string::npos          ? 0
                        : tally.find(": FAIL;") != std::string::npos        ? 1
                        : tally.find(": INTERRUPTED:") != std::string::npos ? 130
                                                                            : 2)
        << name << ": " << tally;
  }
  EXPECT_GT(kept, 0) << RECORDED_RUNS;
}

// On the test PC (under Wine, run by the Windows build's tests): the
// recording Regio32.dll installed once in front of the real library, as a
// technician installs it. daq_check.exe --record leaves a run folder whose
// replay on Linux gives the same summary and verdict; without --record the
// same DLL records nothing, not even under its default names.
TEST(RecordedRun, UnderWineARecordedRunReplaysOnLinux) {
  if (!testing_support::windows_programs()) GTEST_SKIP() << "runs in the Windows build's tests under Wine";
  const std::string windows = std::getenv("DAQ_WINDOWS_BUILD");
  const fs::path pc = fs::path(testing_support::scratch_dir()) / "test-pc";
  fs::create_directories(pc / "records");
  fs::copy_file(windows + "/record/Regio32.dll", pc / "Regio32.dll");
  fs::copy_file(windows + "/bench/Regio32.dll", pc / "Regio32_real.dll");
  const std::string bench = board(0, "VX-416") + board(1, "VX-416", "[[board.read]]\noffset = 0x05\nclear = 0x20\n");
  const auto on_pc = [&](std::vector<std::string> args) {
    Launch launch = check(std::move(args), bench);
    launch.env.push_back("LD_LIBRARY_PATH=" + pc.string());
    launch.cwd = pc.string();
    return run(launch);
  };

  const auto plain = on_pc({"--log", "Z:" + (pc / "plain").string(), "vx416diag"});
  EXPECT_EQ(plain.status, 1) << plain.out << plain.err;
  for (const auto& entry : fs::recursive_directory_iterator(pc)) {
    EXPECT_NE(entry.path().extension(), ".regrec") << entry.path();
  }

  const auto r = on_pc({"--record", "--log", "Z:" + (pc / "records").string(), "vx416diag"});
  ASSERT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out.find("recording not written"), std::string::npos) << r.out;
  const fs::path folder = only_run((pc / "records").string());
  ASSERT_TRUE(fs::is_regular_file(folder / "vx416diag.regrec"));

  const auto again = run(Launch{.program = std::string(LINUX_BIN_DIR) + "/daq_check",
                                .args = {"--replay", folder.string()},
                                .bench = "this is no bench file",
                                .trace = false});
  EXPECT_EQ(again.status, 1) << again.err;
  EXPECT_EQ(again.err, "");
  const auto summary = [](const std::string& text) {
    std::string kept;
    std::istringstream in(without_durations(text));
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("recording: ") && !line.starts_with("replay: ")) kept += line + "\n";
    }
    return kept;
  };
  EXPECT_EQ(summary(again.out), summary(r.out));
}

TEST(RecordedRun, OptionErrorsComeBeforeAnyRun) {
  if (testing_support::windows_programs()) GTEST_SKIP() << "recorded runs replay on Linux";
  const std::string empty = testing_support::scratch_dir() + "/no-run";
  fs::create_directories(empty);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--record", "all"}, "daq_check: --record keeps the recordings in the run's folder: give --log DIR as well\n"},
      {{"--replay", empty},
       "daq_check: " + empty + ": no recorded run here (run.toml is missing: daq_check --record)\n"},
      {{"--replay", empty + "/nothing"}, "daq_check: " + empty + "/nothing: no such folder\n"},
      {{"--replay", empty, "all"},
       "daq_check: a recorded run is replayed as it ran: no program name after the folder\n"},
      {{"--replay", empty, "--compare", empty}, "daq_check: --replay or --compare, not both\n"},
      {{"--log", empty, "--compare", empty},
       "daq_check: --compare keeps no records: --junit and --log go with --replay\n"},
      {{"--record", "--replay", empty},
       "daq_check: a recorded run is replayed with its own station file, unrecorded\n"},
  };
  for (const Case& c : cases) {
    const auto r = run(check(c.args, kDxBoard));
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
