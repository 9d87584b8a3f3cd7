// daq_check's inputs and records end to end: station files it refuses and
// reads, records it never writes over an input or over one another, a
// refused run that leaves nothing behind, the history file kept whole, and
// the text records as each platform's editors read them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
using testing_support::Launch;
using testing_support::run;
using testing_support::scratch_dir;
using testing_support::scratch_file;

const std::string kStation = "[[board]]\nslot = 0\nlabel = \"front\"\n";

// A fresh folder of the scratch folder.
std::string fresh_dir(const std::string& name) {
  const std::string dir = scratch_dir() + "/" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Paths as daq_check joins them on Windows ("DIR\\history.csv"), with '/'.
std::string slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string dotted_header(int levels) {
  std::string text = "[a";
  for (int i = 1; i < levels; ++i) text += ".a";
  return text + "]\n";
}

// Station files that cannot be read: refused with the file and the reason,
// before anything runs, without a hang or a crash.
TEST(DaqCheckInputs, StationFilesRefusedWithTheFileAndTheReason) {
  const std::string dir = fresh_dir("station-refused");
  const std::string deep = dir + "/deep.toml";
  std::ofstream(deep) << dotted_header(50'000);
  const std::string big = dir + "/big.toml";
  std::ofstream(big) << std::string(50 << 20, '#');
  const struct {
    std::string path, err;
    bool posix_only = false;
  } cases[] = {
      {dir + "/missing.toml", dir + "/missing.toml: cannot read the station file (No such file or directory)"},
      {dir, dir + ": cannot read the station file (Is a directory)"},
      {deep, deep + ":1: nested deeper than 16 levels (tables, dotted keys, arrays and inline tables together)"},
      {big, big + ": cannot read the station file (larger than 1048576 bytes)"},
      {dir + "/fifo.toml", dir + "/fifo.toml: cannot read the station file (Not a regular file)", true},
      {"/dev/zero", "/dev/zero: cannot read the station file (Not a regular file)", true},
  };
  ASSERT_EQ(mkfifo((dir + "/fifo.toml").c_str(), 0600), 0);
  for (const auto& c : cases) {
    if (c.posix_only && testing_support::windows_programs()) continue;
    const auto r = run(check({"--station", c.path, "--junit", dir + "/report.xml", "all"}));
    EXPECT_EQ(r.status, 2) << c.path;
    EXPECT_EQ(r.err, "daq_check: " + c.err + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir + "/report.xml")) << "a refused run leaves no report";
  }
}

// A station file that Notepad saved as "ANSI" on a Japanese Windows (code
// page 932): its labels in the summary and the records as UTF-8.
TEST(DaqCheckInputs, StationFileInCodePage932) {
  const std::string dir = fresh_dir("station-cp932");
  // 前面ラック (front rack)
  const std::string station =
      scratch_file("cp932.toml", "[[board]]\r\nslot = 0\r\nlabel = \"\x91\x4F\x96\xCA\x83\x89\x83\x62\x83\x4E\"\r\n");
  const auto r = run(check({"--station", station, "--log", dir, "dx510diag"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("0     0xD000    0       DX-510       前面ラック         board ID"), std::string::npos) << r.out;
  EXPECT_NE(read_file(dir + "/history.csv").find(",前面ラック,0,0,DX-510,board ID,2b,,normal"), std::string::npos)
      << read_file(dir + "/history.csv");
}

// A record is never written over one of daq_check's inputs or over another
// of its records, whatever the name it is given: refused, status 2, nothing
// written.
TEST(DaqCheckInputs, RecordsNeverOverwriteInputsOrEachOther) {
  const std::string dir = fresh_dir("same-file");
  const std::string station = dir + "/station.toml";
  std::ofstream(station) << kStation;
  const std::string bench = dir + "/bench.toml";
  std::ofstream(bench) << kDxBoard;
  fs::create_directories(dir + "/log");
  const std::string history = dir + "/log/history.csv";
  const std::string old_history =
      "\xEF\xBB\xBFtime,station label,slot,switch,model,check,value,expected,result,recording,replay\n";
  std::ofstream(history) << old_history;
  const bool posix = !testing_support::windows_programs();
  if (posix) {
    fs::create_hard_link(station, dir + "/station-link.toml");
    fs::create_symlink(history, dir + "/history-link.csv");
  }
  const struct {
    std::vector<std::string> args;
    std::string err;
    bool posix_only = false;
  } cases[] = {
      {{"--station", station, "--junit", station, "dx510diag"},
       "cannot write " + station + ": it is the station file " + station},
      {{"--station", station, "--junit", dir + "/sub/../station.toml", "dx510diag"},
       "cannot write " + dir + "/sub/../station.toml: it is the station file " + station},
      {{"--station", station, "--junit", dir + "/station-link.toml", "dx510diag"},
       "cannot write " + dir + "/station-link.toml: it is the station file " + station,
       true},
      {{"--junit", bench, "dx510diag"}, "cannot write " + bench + ": it is the bench file (REGIO_BENCH) " + bench},
      {{"--log", dir + "/log", "--junit", history, "dx510diag"},
       "cannot write " + history + ": it is the --junit report " + history},
      {{"--log", dir + "/log", "--junit", dir + "/history-link.csv", "dx510diag"},
       "cannot write " + history + ": it is the --junit report " + dir + "/history-link.csv",
       true},
      // a history not there yet is the same file all the same
      {{"--log", dir + "/new-log", "--junit", dir + "/new-log/history.csv", "dx510diag"},
       "cannot write " + dir + "/new-log/history.csv: it is the --junit report " + dir + "/new-log/history.csv"},
  };
  for (const auto& c : cases) {
    if (c.posix_only && !posix) continue;
    Launch launch = check(c.args, std::nullopt);
    launch.env.push_back("REGIO_BENCH=" + bench);
    const auto r = run(launch);
    EXPECT_EQ(r.status, 2) << c.args[1] << " " << c.args[3];
    EXPECT_EQ(slashes(r.err), "daq_check: " + c.err + "\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(read_file(station), kStation);
  EXPECT_EQ(read_file(bench), kDxBoard);
  EXPECT_EQ(read_file(history), old_history);
  EXPECT_FALSE(fs::exists(dir + "/new-log")) << "a refused run makes no folder";
  EXPECT_EQ(entries(dir + "/log"), (std::vector<std::string>{"history.csv"})) << "nor a run folder";
}

// Whatever refuses a run, it leaves nothing behind: no report, no log
// folder, no run folder, no history.
TEST(DaqCheckInputs, ARefusedRunLeavesNothingBehind) {
  const std::string dir = fresh_dir("refused");
  const std::string file = scratch_file("refused-a-file", "");
  const std::vector<std::vector<std::string>> refused = {
      {"--junit", dir + "/report.xml", "--log", dir + "/deep/er/logs", "--station", dir + "/missing.toml"},
      {"--junit", dir + "/report.xml", "--log", file + "/logs"},
      {"--log", dir + "/deep/er/logs", "--junit", dir + "/missing/report.xml"},
      {"--log", dir + "/deep/er/logs", "--junit", dir + "/deep/er/logs/history.csv"},
  };
  for (const auto& options : refused) {
    std::vector<std::string> args = options;
    args.push_back("dx510diag");
    const auto r = run(check(args));
    EXPECT_EQ(r.status, 2) << options[0] << " " << options[1];
    EXPECT_TRUE(r.err.starts_with("daq_check: ") && r.err.find(": Success") == std::string::npos) << r.err;
    EXPECT_EQ(entries(dir), std::vector<std::string>{}) << options[0] << " " << options[1] << ": " << r.err;
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A history.csv that this daq_check cannot add to whole (other columns, a
// last row cut short by a full disk or a copy) is left as it is; the rows go
// to a new file beside it, named in the output, and there on from then on.
TEST(DaqCheckRecords, HistoryWithOtherColumnsOrACutRowIsLeftAsItIs) {
  const std::string head = "time,station label,slot,switch,model,check,value,expected,result,recording,replay";
  const struct {
    const char* name;
    std::string old_text;
    std::string why;
  } cases[] = {
      {"other columns", "\xEF\xBB\xBFtime,slot,check,result\n2026-01-05 10:00:00,0,board ID,normal\n",
       "has other columns than this daq_check writes"},
      {"a cut row", "\xEF\xBB\xBF" + head + "\n2026-01-05 10:00:00,,0,0,DX-510,board ID,2b,,nor", "ends in a cut row"},
  };
  for (const auto& c : cases) {
    const std::string dir = fresh_dir("history");
    std::ofstream(dir + "/history.csv", std::ios::binary) << c.old_text;
    for (int run_number = 1; run_number <= 2; ++run_number) {
      const auto r = run(check({"--log", dir, "dx510diag"}));
      ASSERT_EQ(r.status, 0) << c.name << "\n" << r.out << r.err;
      EXPECT_TRUE(slashes(r.out).starts_with("note: " + dir + "/history.csv " + c.why + ": this run's rows go to " +
                                             dir + "/history-2.csv\n"))
          << c.name << "\n"
          << r.out;
    }
    // nor is it a place for the JUnit report
    const auto refused = run(check({"--log", dir, "--junit", dir + "/history.csv", "dx510diag"}));
    EXPECT_EQ(refused.status, 2) << c.name;
    EXPECT_EQ(slashes(refused.err), "daq_check: cannot write " + dir +
                                        "/history.csv: it is an earlier history of --log " + dir + " " + dir +
                                        "/history.csv\n");
    EXPECT_EQ(read_file(dir + "/history.csv"), c.old_text) << c.name;
    const std::vector<std::string> rows = lines_of(read_file(dir + "/history-2.csv"));
    ASSERT_EQ(rows.size(), 1u + 2 * 8) << c.name;  // the head once, eight checks a run
    EXPECT_EQ(rows[0], "\xEF\xBB\xBF" + head);
    EXPECT_TRUE(rows[1].ends_with(",,0,0,DX-510,board ID,2b,,normal,,")) << rows[1];
  }
}

// daq_check started here and not waited for: on the bench file `bench`, its
// output and its errors to files.
pid_t start_check(std::vector<std::string> args, const std::string& bench, const std::string& out,
                  const std::string& err) {
  const std::string exe = testing_support::program_path("daq_check");
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).starts_with("REGIO_")) continue;
    env_text.emplace_back(*e);
  }
  env_text.push_back("REGIO_BENCH=" + bench);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  args.insert(args.begin(), exe);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe.c_str(), &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  return rc == 0 ? pid : -1;
}

int exit_status(pid_t pid) {
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) != pid) return -1;
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

const std::string kHistoryHead = "time,station label,slot,switch,model,check,value,expected,result,recording,replay";

// Runs started at once each get a folder of their own, and every row of
// every run in history.csv, whole: no run sees another's append half-made
// (and leaves history.csv aside for it), none starts the file over another.
// A long station label makes each run's rows take a while to write (and
// more than one write to a stdio stream).
TEST(DaqCheckRecords, RunFoldersAreUniqueForRunsInTheSameSecond) {
  if (testing_support::windows_programs()) GTEST_SKIP() << "started here directly";
  const std::string dir = fresh_dir("same-second");
  const std::string bench = scratch_file("same-second.toml", kDxBoard);
  const std::string label(200000, 'L');
  const std::string station =
      scratch_file("same-second-station.toml", "[[board]]\nslot = 0\nlabel = \"" + label + "\"\n");
  constexpr int kRuns = 20;
  std::vector<pid_t> pids;
  for (int i = 0; i < kRuns; ++i) {
    pids.push_back(start_check({"--station", station, "--log", dir, "dx510diag"}, bench, "/dev/null",
                               dir + "-err-" + std::to_string(i)));
    ASSERT_GT(pids.back(), 0);
  }
  for (int i = 0; i < kRuns; ++i) {
    EXPECT_EQ(exit_status(pids[static_cast<size_t>(i)]), 0) << read_file(dir + "-err-" + std::to_string(i));
  }
  int folders = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (!e.is_directory()) continue;
    ++folders;
    EXPECT_TRUE(fs::is_regular_file(e.path() / "summary.txt")) << e.path();
  }
  EXPECT_EQ(folders, kRuns);
  EXPECT_FALSE(fs::exists(dir + "/history-2.csv")) << "history.csv left aside";
  const std::vector<std::string> rows = lines_of(read_file(dir + "/history.csv"));
  ASSERT_EQ(rows.size(), 1u + kRuns * 8);  // the head once, eight checks a run
  EXPECT_EQ(rows[0], "\xEF\xBB\xBF" + kHistoryHead);
  for (size_t i = 1; i < rows.size(); ++i) {
    std::vector<std::string> fields;
    std::istringstream row(rows[i]);
    for (std::string f; std::getline(row, f, ',');) fields.push_back(f);
    if (rows[i].ends_with(',')) fields.emplace_back();
    ASSERT_EQ(fields.size(), 11u) << rows[i];
    EXPECT_EQ(fields[0].size(), 19u) << rows[i];  // 2026-01-05 10:00:00
    EXPECT_EQ(fields[1], label) << "row " << i;
    EXPECT_EQ(fields[4], "DX-510") << rows[i];
  }
  fs::remove_all(dir);  // some 30 MB
}

// Another writer of history.csv that holds the file's lock is waited for:
// its row, cut short while it writes, is not taken for a cut row, and the
// run's rows follow it in history.csv.
TEST(DaqCheckRecords, AHistoryLockedByAnotherWriterIsWaitedFor) {
  if (testing_support::windows_programs()) GTEST_SKIP() << "the lock taken here with flock";
  const std::string dir = fresh_dir("history-locked");
  const std::string bench = scratch_file("history-locked.toml", kDxBoard);
  const std::string history = dir + "/history.csv";
  const int fd = open(history.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  const std::string old_text = "\xEF\xBB\xBF" + kHistoryHead + "\n2026-01-05 10:00:00,,0,0,DX-510,board ID,2b,,nor";
  ASSERT_EQ(write(fd, old_text.data(), old_text.size()), static_cast<ssize_t>(old_text.size()));
  const pid_t pid = start_check({"--log", dir, "dx510diag"}, bench, dir + "-out", dir + "-err");
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string rest = "mal,,\n";
  ASSERT_EQ(write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(fd);  // and with it the lock
  EXPECT_EQ(exit_status(pid), 0) << read_file(dir + "-err");
  EXPECT_EQ(read_file(dir + "-out").find("note:"), std::string::npos) << read_file(dir + "-out");
  EXPECT_FALSE(fs::exists(dir + "/history-2.csv"));
  const std::string text = read_file(history);
  ASSERT_TRUE(text.starts_with(old_text + rest)) << text;
  const std::vector<std::string> rows = lines_of(text);
  ASSERT_EQ(rows.size(), 2u + 8);
  EXPECT_TRUE(rows[2].ends_with(",,0,0,DX-510,board ID,2b,,normal,,")) << rows[2];
}

// The text records as the platform's editors read them: on Windows with
// CR LF line ends and a UTF-8 byte-order mark (the CSV has its mark
// everywhere); on Linux as they are.
TEST(DaqCheckRecords, TextRecordsAsThePlatformReadsThem) {
  const std::string dir = fresh_dir("text-records");
  ASSERT_EQ(run(check({"--log", dir, "dx510diag"})).status, 0);
  ASSERT_EQ(run(check({"--log", dir, "dx510diag"})).status, 0);
  const bool windows = testing_support::windows_programs();
  std::vector<std::string> texts = {read_file(dir + "/history.csv")};
  for (const auto& e : fs::directory_iterator(dir)) {
    if (!e.is_directory()) continue;
    for (const char* name : {"transcript.txt", "summary.txt"}) {
      const std::string text = read_file((e.path() / name).string());
      EXPECT_EQ(text.starts_with("\xEF\xBB\xBF"), windows) << name;
      texts.push_back(text);
    }
  }
  ASSERT_EQ(texts.size(), 5u);
  for (const std::string& text : texts) {
    size_t lf = 0, crlf = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n') continue;
      ++lf;
      crlf += i > 0 && text[i - 1] == '\r';
    }
    EXPECT_GT(lf, 3u);
    EXPECT_EQ(crlf, windows ? lf : 0u) << text;
  }
  EXPECT_TRUE(texts[0].starts_with("\xEF\xBB\xBFtime,"));
  EXPECT_EQ(texts[0].find("\xEF\xBB\xBF", 1), std::string::npos) << "one mark, at the start";
}

}  // namespace
