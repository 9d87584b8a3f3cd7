// daq_check end to end: the real programs on healthy and faulty benches and
// racks, the verdict in the exit status, the summary after the programs'
// own output, the deadline, Ctrl-C, the station file and the records.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "check_fixture.h"
#include "program_list.h"
#include "run_program.h"

namespace {

using namespace check_fixture;

namespace fs = std::filesystem;
using testing_support::Launch;
using testing_support::run;

// A [[board.read]] table attaches, by TOML's array-of-tables rule, to the last [[board]] before
// it. The offset is written in decimal, and rest supplies the other keys.
std::string dx_read(int offset, const std::string& rest) {
  return "[[board.read]]\noffset = " + std::to_string(offset) + "\n" + rest;
}

// The search resumes past each match, so matches do not overlap; "aa" is found once in "aaa".
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// One trailing newline is dropped, then the text after the previous newline is taken. For
// "a\nb\n", end is 3, the newline before it is at 1, and the result is "b". With no newline, npos
// + 1 wraps to 0 and the whole text is returned.
std::string last_line(const std::string& text) {
  const size_t end = text.size() - (text.ends_with('\n') ? 1 : 0);
  return text.substr(text.rfind('\n', end - 1) + 1, end - text.rfind('\n', end - 1) - 1);
}

// This is the summary table's heading. The rows below pad slot, I/O base, switch, model, label,
// check, value and expected to the same column starts.
const char* const kHead =
    "slot  I/O base  switch  model        label         check                               value               "
    "expected            result";

// The exit status is the verdict: 0 for PASS, 1 for FAIL when a check is abnormal, 2 for ERROR
// when the boards could not be checked. The lines are matched in order, not adjacently.
TEST(DaqCheck, VerdictOfDx510diagRuns) {
  struct Case {
    const char* name;
    std::string bench;
    int code;
    std::vector<std::string> lines;  // summary lines, in this order
  };
  const Case cases[] = {
      {"healthy",
       kDxBoard,
       0,
       {"---- dx510diag: PASS: every check of every board normal", kHead,
        "0     0xD000    0       DX-510                     status at sampling start            47                  47 "
        "                 normal",
        "0     0xD000    0       DX-510                     counter                             n=511               "
        "n=511               normal",
        "==== dx510diag: PASS; programs: 1 passed, 0 failed, 0 not checked; boards: 1 passed, 0 failed, 0 not "
        "checked"}},
      {"0x46 where 0x47 is expected: the one abnormal check",
       kDxBoard + dx_read(0x18, "after = 1\nvalues = [0x46]\n"),
       1,
       {"---- dx510diag: FAIL: a check abnormal",
        "0     0xD000    0       DX-510                     status at reset                     06                  06 "
        "                 normal",
        "0     0xD000    0       DX-510                     status at sampling start            46                  47 "
        "                 ABNORMAL",
        "0     0xD000    0       DX-510                     status at sampling end              c7                  c7 "
        "                 normal"}},
      {"a counter one count behind",
       kDxBoard + dx_read(0x0E, "value = 0xFE00\n"),
       1,
       {"---- dx510diag: FAIL: a check abnormal",
        "counter                             n=511               n=510               ABNORMAL"}},
      {"no board", "", 2, {"---- dx510diag: ERROR: the boards could not be checked", "problem: no DX-510 board found"}},
  };
  for (const Case& c : cases) {
    const auto r = run(check({"dx510diag"}, c.bench));
    EXPECT_EQ(r.status, c.code) << c.name << "\n" << r.out << r.err;
    // The program's own output comes ahead of the summary. It only shows when a board was found,
    // so the no-board case skips it.
    if (c.code != 2) {
      EXPECT_NE(r.out.find("DX-510を1枚検出しました。\n\n1番目に検出されたボードのチェックをします。\n"),
                std::string::npos)
          << c.name << "\n"
          << r.out;
    }
    expect_in_order(r.out, c.lines, c.name);
    // A FAIL case must hold exactly one ABNORMAL row. A change in one read must not spill into
    // other checks.
    if (c.code == 1) {
      EXPECT_EQ(count(r.out, "ABNORMAL"), 1u) << c.name << ": one abnormal check, no other\n" << r.out;
    }
  }
}

// Benches with exactly one abnormal check: the verdict must find that one
// and no other.
TEST(DaqCheck, OneAbnormalCheckIsFoundAndNoOther) {
  struct Case {
    const char* name;
    const char* program;
    std::string bench;
    std::string row;  // the abnormal row, from the check's name on
  };
  // Each row starts at the check's name, so the slot columns need not be spelled out. The value
  // and expected columns show what the program read against what it wanted.
  const Case cases[] = {
      {"status at reset 06", "vx424diag", board(0, "VX-424", "[[board.read]]\noffset = 0x05\nvalues = [0x06]\n"),
       "status at reset                     06                  0002                ABNORMAL"},
      {"8.192 MHz clock dead", "vx424diag", board(0, "VX-424", "dead_clock = \"base\"\n"),
       "clock 10 MHz                        K=0 D=1             K=11 D=11           ABNORMAL"},
      {"memory count wrong after the full sampling", "hm232diag", board(0, "HM-232", "memory_count = 0\n"),
       "memory count after full sampling    1                   8388608             ABNORMAL"},
  };
  for (const Case& c : cases) {
    const auto r = run(check({c.program}, c.bench));
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out << r.err;
    EXPECT_EQ(count(r.out, "ABNORMAL"), 1u) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.row), std::string::npos) << c.name << "\n" << r.out;
  }
}

TEST(DaqCheck, MemoryCountsOfTheHmBoardsAreJudged) {
  // Two memory sizes are placed in slots 0 and 1. The I/O base follows the slot, as 0xD000 + 0x100
  // x slot, which gives 0xD000 and 0xD100.
  const auto r = run(check({"hm230diag"}, board(0, "HM-230-16MW") + board(1, "HM-230-8MW")));
  EXPECT_EQ(r.status, 0) << r.out;
  expect_in_order(r.out,
                  {"0     0xD000    0       HM-230-16MW                memory count after manual sampling  1       "
                   "            1                   normal",
                   "0     0xD000    0       HM-230-16MW                memory count after full sampling    16777216"
                   "            16777216            normal",
                   "1     0xD100    0       HM-230-8MW                 memory count after full sampling    8388608 "
                   "            8388608             normal"},
                  "16M and 8M words");
}

// Every self-test and dx510diag of the list on its own default bench: all
// normal, each program and each board of its default bench counted once.
TEST(DaqCheck, AllOnTheDefaultBenches) {
  // With no bench file, each program runs on its own default bench.
  const auto r = run(check({"all"}, std::nullopt));
  EXPECT_EQ(r.status, 0) << r.out;
  size_t programs = 0, boards = 0;
  // The expected totals come from the same program list, filtered to self-tests and dx510diag, so
  // a program added there is counted here without an edit.
  for (const testing_support::ListedProgram& p : testing_support::listed_programs({"selftest", "dx510"})) {
    EXPECT_EQ(count(r.out, "---- " + p.name + ": PASS"), 1u) << p.name;
    ++programs;
    boards += p.boards.size();
  }
  EXPECT_EQ(last_line(r.out), "==== all: PASS; programs: " + std::to_string(programs) +
                                  " passed, 0 failed, 0 not checked; boards: " + std::to_string(boards) +
                                  " passed, 0 failed, 0 not checked");
}

// Racks holding every model: each board once, by the program that serves
// its code; twins by the program that tells them apart.
const std::string kRackA = board(0, "VX-424") + board(1, "VX-424B") + board(2, "VX-420") + board(3, "HM-232") +
                           board(4, "VX-422") + board(5, "HM-234") + board(6, "VX-428") + board(7, "HM-236");
const std::string kRackB = board(0, "HM-230-8MW") + board(1, "HM-230-16MW") + board(2, "VX-426") + board(3, "VX-410") +
                           board(4, "VX-412") + board(5, "VX-414") + board(6, "VX-416") + board(7, "VX-418");
const std::string kRackC = board(2, "DX-510") + board(5, "VX-422B");

TEST(DaqCheck, AllOnRacksChecksEachBoardOnceByItsOwnProgram) {
  // Boards whose device codes are shared go to one program, which finds the model itself. The
  // VX-424B lands with vx424diag, and the VX-420 and VX-422 land with the HM programs, so
  // vx424bdiag, vx420diag and vx422diag never start.
  const auto a = run(check({"all"}, kRackA));
  EXPECT_EQ(a.status, 0) << a.out;
  expect_in_order(a.out,
                  {"\n==== vx424diag: slot 0 (VX-424), slot 1 (VX-424)\n",
                   "\n==== hm232diag: slot 2 (HM-232 or VX-420), slot 3 (HM-232 or VX-420)\n",
                   "\n==== hm234diag: slot 4 (HM-234 or VX-422), slot 5 (HM-234 or VX-422)\n",
                   "\n==== hm236diag: slot 6 (HM-236 or VX-428), slot 7 (HM-236 or VX-428)\n"},
                  "rack A");
  for (const char* other : {"vx424bdiag", "vx420diag", "vx422diag"}) {
    EXPECT_EQ(a.out.find(std::string("==== ") + other), std::string::npos) << other << "\n" << a.out;
  }
  // the model each board was found to be
  expect_in_order(a.out,
                  {"2     0xD200    0       VX-420                     board ID", "3     0xD300    0       HM-232    ",
                   "4     0xD400    0       VX-422     ", "5     0xD500    0       HM-234     ",
                   "6     0xD600    0       VX-428     ", "7     0xD700    0       HM-236     "},
                  "rack A models");
  // the VX-424B without a station file: the base model's check, and how to name it
  EXPECT_NE(a.out.find("note: slot 1: device code 0x10A is a VX-424 or a VX-424B, which no program tells apart: "
                       "checked as a VX-424 by vx424diag; for a VX-424B name it in a station file (--station FILE: "
                       "[[board]] slot = 1, model = \"VX-424B\")"),
            std::string::npos)
      << a.out;
  EXPECT_EQ(last_line(a.out),
            "==== all: PASS; programs: 4 passed, 0 failed, 0 not checked; boards: 8 passed, 0 failed, 0 not checked");

  // Rack B gives three slots to hm230diag and one slot to each of five programs: 6 programs and 8
  // boards.
  const auto b = run(check({"all"}, kRackB));
  EXPECT_EQ(b.status, 0) << b.out;
  expect_in_order(b.out,
                  {"\n==== hm230diag: slot 0 (HM-230-8MW or HM-230-16MW or VX-426), slot 1 (HM-230-8MW or "
                   "HM-230-16MW or VX-426), slot 2 (HM-230-8MW or HM-230-16MW or VX-426)\n",
                   "\n==== vx410diag: slot 3 (VX-410)\n", "\n==== vx412diag: slot 4 (VX-412)\n",
                   "\n==== vx414diag: slot 5 (VX-414)\n", "\n==== vx416diag: slot 6 (VX-416)\n",
                   "\n==== vx418diag: slot 7 (VX-418)\n"},
                  "rack B");
  EXPECT_EQ(last_line(b.out),
            "==== all: PASS; programs: 6 passed, 0 failed, 0 not checked; boards: 8 passed, 0 failed, 0 not checked");

  // Rack C leaves slots empty. The VX-422B goes to hm234diag.
  const auto c = run(check({"all"}, kRackC));
  EXPECT_EQ(c.status, 0) << c.out;
  expect_in_order(c.out, {"\n==== dx510diag: slot 2 (DX-510)\n", "\n==== hm234diag: slot 5 (HM-234 or VX-422)\n"},
                  "rack C");
}

TEST(DaqCheck, StationFileNamesTheVx424bAndLabelsTheBoards) {
  // The file names slot 1 before slot 0, so the order of [[board]] entries does not matter. Naming
  // the VX-424B moves it to vx424bdiag, which makes five programs run.
  const std::string station = testing_support::scratch_file(
      "station.toml",
      "[[board]]\nslot = 1\nmodel = \"VX-424B\"\nlabel = \"S/N 4711\"\n[[board]]\nslot = 0\nmodel = "
      "\"VX-424\"\nlabel = \"front\"\n");
  const auto r = run(check({"--station", station, "all"}, kRackA));
  EXPECT_EQ(r.status, 0) << r.out;
  expect_in_order(r.out,
                  {"\n==== vx424diag: slot 0 (VX-424)\n",
                   "0     0xD000    0       VX-424       front         status after manual sampling        83",
                   "\n==== vx424bdiag: slot 1 (VX-424B)\n",
                   "1     0xD100    0       VX-424B      S/N 4711      status after manual sampling        8b"},
                  "station file");
  EXPECT_EQ(r.out.find("note: slot"), std::string::npos) << "both boards are named\n" << r.out;
  // each board has one verdict: vx424diag judges no VX-424B, vx424bdiag no VX-424
  EXPECT_EQ(count(r.out, "1     0xD100"), count(r.out, "0     0xD000")) << r.out;
  EXPECT_EQ(last_line(r.out),
            "==== all: PASS; programs: 5 passed, 0 failed, 0 not checked; boards: 8 passed, 0 failed, 0 not checked");

  struct Bad {
    const char* text;
    const char* error;
  };
  // Each bad file is refused with status 2. The message points at the [[board]] line, and nothing
  // reaches stdout. A slot written as a huge float is refused, not truncated to some number.
  const Bad bad[] = {
      {"[[board]]\nslot = 8\n", ":1: 'slot' is a number from 0 to 7\n"},
      {"[[board]]\nslot = 7777778e77\n", ":1: 'slot' is a number from 0 to 7\n"},  // no float made a number
      {"[[board]]\nslot = 1\nmodel = \"VX-999\"\n", ":1: 'model' is a model the programs check, e.g. \"VX-424B\"\n"},
      {"[[board]]\nslot = 1\nserial = \"x\"\n", ":1: unknown key 'serial' (slot, model, label)\n"},
  };
  for (const Bad& b : bad) {
    const std::string path = testing_support::scratch_file("bad-station.toml", b.text);
    const auto e = run(check({"--station", path, "all"}, kRackA));
    EXPECT_EQ(e.status, 2) << b.text;
    EXPECT_EQ(e.err, "daq_check: " + path + b.error);
    EXPECT_EQ(e.out, "") << "refused before anything runs";
  }
}

// A board that never answers in one of the waits: stopped at the deadline,
// judged FAIL with the step it was in, and the next program runs.
TEST(DaqCheck, HungBoardsFailWithTheirStepAtTheDeadline) {
  struct Case {
    const char* name;
    std::string bench;
    const char* program;
    std::string row;
    std::string or_row = "";  // where the step may be another
  };
  const Case cases[] = {
      {"the sampling clock dead", board(0, "VX-424", "dead_clock = \"both\"\n"), "vx424diag",
       "0     0xD000    0       VX-424                     finished before the deadline        stopped in: "
       "サンプリング中．．．  finished            ABNORMAL"},
      {"a FIFO that never fills", board(1, "VX-418", "fifo = \"never_full\"\n"), "vx418diag",
       "1     0xD100    0       VX-418                     finished before the deadline        stopped in: "
       "サンプリング中．．．  finished            ABNORMAL"},
      // the notice comes after 5000 ms of board time: a slow machine may not get there by the deadline
      {"a FIFO that never falls below half", board(0, "VX-424", "fifo = \"never_below_half\"\n"), "vx424diag",
       "stopped in: メガＦＩＦＯチェック中なので、もうしばらく時間が必要です。  finished            ABNORMAL",
       "stopped in: ＦＩＦＯカウント中．．．  finished            ABNORMAL"},
      {"an HM memory that never fills", board(0, "HM-232", "fifo = \"never_full\"\n"), "hm232diag",
       "stopped in: サンプリング中．．．  finished            ABNORMAL"},
      {"a counter that never counts", board(2, "VX-410", "[[board.read]]\noffset = 0x0A\nclear = 0x200\n"), "vx410diag",
       "stopped in: カウンタのテスト中．．．  finished            ABNORMAL"},
  };
  for (const Case& c : cases) {
    // with a healthy DX-510 after it: the run goes on
    const auto r = run(check({"--deadline", "1", "all"}, c.bench + board(6, "DX-510")));
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out << r.err;
    // If or_row is set and row is missing, the board stopped in the other step, so or_row is
    // expected instead.
    const std::string row = !c.or_row.empty() && r.out.find(c.row) == std::string::npos ? c.or_row : c.row;
    expect_in_order(r.out,
                    {std::string("---- ") + c.program + ": FAIL: a check abnormal", row,
                     "---- dx510diag: PASS: every check of every board normal"},
                    c.name);
    // The hung board counts as failed, not as not checked. It is judged with a row, not left
    // unjudged.
    EXPECT_EQ(last_line(r.out),
              "==== all: FAIL; programs: 1 passed, 1 failed, 0 not checked; boards: 1 passed, 1 "
              "failed, 0 not checked")
        << c.name;
  }
}

// Ctrl-C in the middle of a run: the program stops, the summary and the
// JUnit file are still written, and the status says interrupted.
TEST(DaqCheck, CtrlCStopsTheProgramAndKeepsTheRecords) {
  if (testing_support::windows_programs()) GTEST_SKIP() << "Ctrl-C is a console event on Windows";
  // The bench gives, in run order, one FAIL (VX-424), one PASS (HM-232) and one program left
  // waiting on a FIFO that never fills (VX-410).
  const std::string bench = testing_support::scratch_file(
      "ctrl-c.toml", board(0, "VX-424", "[[board.read]]\noffset = 0x05\nvalues = [0x06]\n") + board(1, "HM-232") +
                         board(3, "VX-410", "fifo = \"never_full\"\n"));
  const std::string xml = testing_support::scratch_dir() + "/ctrl-c.xml";
  // the VX-410 waits for a full FIFO: Ctrl-C once it waits
  const Stopped r = stop_check({"--junit", xml, "all"}, bench, {"==== vx410diag", "サンプリング中"});
  const std::string& out = r.out;
  ASSERT_TRUE(r.sent) << out;
  // 130 is what shells report for an end by SIGINT (128 + 2). The interrupted run is neither a
  // pass nor an ordinary failure.
  EXPECT_EQ(r.status, 130) << out;
  expect_in_order(out,
                  {"---- vx424diag: FAIL: a check abnormal", "---- hm232diag: PASS",
                   "---- vx410diag: ERROR: the boards could not be checked",
                   "not checked: slot 3 (VX-410): interrupted in: サンプリング中．．．"},
                  "interrupted");
  EXPECT_EQ(last_line(out),
            "==== all: INTERRUPTED: the run was stopped by Ctrl-C; programs: 1 passed, 1 failed, 1 not checked; "
            "boards: 1 passed, 1 failed, 1 not checked");
  // The report must still be closed. The finished suite keeps its 9 cases, and the interrupted
  // board is an error carrying the step it was in.
  const std::string report = read_file(xml);
  EXPECT_TRUE(report.ends_with("</testsuites>\n")) << report;
  EXPECT_NE(report.find("<testsuite name=\"vx424diag\" tests=\"9\" failures=\"1\" errors=\"0\""), std::string::npos)
      << report;
  EXPECT_NE(report.find("name=\"checked (slot 3, I/O base 0xD300, switch 0, VX-410)\"><error message=\"interrupted "
                        "in: サンプリング中．．．\"/>"),
            std::string::npos)
      << report;
}

TEST(DaqCheck, JunitReportNamesTheBoardsAndCarriesTheirTranscripts) {
  const std::string xml = testing_support::scratch_dir() + "/dx510.xml";
  const auto r = run(check({"--junit", xml, "dx510diag"}, kDxBoard + dx_read(0x18, "after = 1\nvalues = [0x46]\n")));
  ASSERT_EQ(r.status, 1) << r.out << r.err;
  const std::string report = read_file(xml);
  // The report must start with this exact XML declaration and root element.
  EXPECT_TRUE(report.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"daq check\">\n"))
      << report;
  // board ID, five statuses and the counter; the half-full count is shown, not judged
  EXPECT_NE(report.find("<testsuite name=\"dx510diag\" tests=\"7\" failures=\"1\" errors=\"0\" time=\""),
            std::string::npos)
      << report;
  // The time varies, so only the start of the timestamp attribute is checked.
  EXPECT_NE(report.find("\" timestamp=\"20"), std::string::npos) << report;
  // The buffer is passed one byte short and zeroed, so host stays terminated even if gethostname
  // truncates.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  std::string name = host;
  if (testing_support::windows_programs()) {  // the computer name, in capitals
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  EXPECT_NE(report.find("\" hostname=\"" + name + "\">"), std::string::npos) << report;
  // classname is the program and slot. The case name carries the check and the board, and the
  // failure message is in the program's own words with the expected value.
  EXPECT_NE(report.find("<testcase classname=\"dx510diag.slot0\" name=\"status at sampling start (slot 0, I/O base "
                        "0xD000, switch 0, DX-510)\"><failure message=\"サンプリングスタート時のステータス: 46, "
                        "expected 47\"/></testcase>"),
            std::string::npos)
      << report;
  // the board's transcript, from its heading on
  EXPECT_NE(
      report.find("<system-out>1番目に検出されたボードのチェックをします。\nボードID(2bH)は正常で、ボード番号設定は(0)"
                  "です。\nリセット時のステータス(06H)は正常です。\n"),
      std::string::npos)
      << report;

  // a program that could not check its boards: one case in error
  const auto none = run(check({"--junit", xml, "dx510diag"}, ""));
  ASSERT_EQ(none.status, 2);
  EXPECT_NE(read_file(xml).find("<testcase classname=\"dx510diag\" name=\"boards checked\">"
                                "<error message=\"no DX-510 board found; \"/></testcase>"),
            std::string::npos)
      << read_file(xml);
}

TEST(DaqCheck, LogKeepsEachRunAndAppendsTheHistory) {
  const std::string dir = testing_support::scratch_dir() + "/station-log";
  // The station file labels slot 2 without naming a model. The label holds a comma and double
  // quotes, to test CSV quoting.
  const std::string station =
      testing_support::scratch_file("log-station.toml", "[[board]]\nslot = 2\nlabel = 'rack 1, \"left\"'\n");
  const std::string bench = board(2, "DX-510");
  ASSERT_EQ(run(check({"--log", dir, "--station", station, "dx510diag"}, bench)).status, 0);
  // The second run has no station file and one counter read changed, so it fails. Its rows carry
  // no label.
  ASSERT_EQ(run(check({"--log", dir, "dx510diag"}, bench + dx_read(0x0E, "value = 0xFE00\n"))).status, 1);

  std::vector<fs::path> runs;
  // Each run gets its own subdirectory. history.csv sits beside them and is appended to by both
  // runs.
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_directory()) runs.push_back(entry.path());
  }
  ASSERT_EQ(runs.size(), 2u);
  for (const fs::path& folder : runs) {
    for (const char* file : {"transcript.txt", "summary.txt", "junit.xml"}) {
      EXPECT_TRUE(fs::is_regular_file(folder / file)) << folder / file;
    }
    EXPECT_NE(read_file(folder / "transcript.txt").find("DX-510を1枚検出しました。"), std::string::npos);
    EXPECT_NE(read_file(folder / "summary.txt").find("---- dx510diag: "), std::string::npos);
  }

  const std::string csv = read_file(dir + "/history.csv");
  std::vector<std::string> rows;
  std::istringstream in(csv);
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();  // Windows writes CR LF
    rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 1u + 2 * 8) << csv;  // the head once; eight checks a run
  // The head starts with the UTF-8 byte order mark and is written only once, not once a run.
  EXPECT_EQ(rows[0], "\xEF\xBB\xBFtime,station label,slot,switch,model,check,value,expected,result,recording,replay");
  // Cutting at the first comma drops the time. The label is quoted, with its inner quotes doubled,
  // because it holds a comma.
  const std::string first = rows[1].substr(rows[1].find(','));
  EXPECT_EQ(first, ",\"rack 1, \"\"left\"\"\",2,0,DX-510,board ID,2b,,normal,,");
  // rows[8] and rows[16] are the last check of each run. The second run's label field is empty.
  EXPECT_TRUE(rows[8].ends_with(",\"rack 1, \"\"left\"\"\",2,0,DX-510,counter,n=511,n=511,normal,,")) << rows[8];
  EXPECT_TRUE(rows[16].ends_with(",,2,0,DX-510,counter,n=511,n=510,ABNORMAL,,")) << rows[16];
  // The size guard keeps a short row from being indexed. The fifth character of the time must be
  // the dash after the year.
  EXPECT_EQ(rows[1].size() >= 19 ? rows[1][4] : ' ', '-') << "time: YYYY-MM-DD hh:mm:ss";
}

TEST(DaqCheck, OptionErrorsAreOneLineAndComeBeforeAnyRun) {
  const std::string file = testing_support::scratch_file("a-file", "");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Every misuse gives status 2 and one line on stderr, with nothing on stdout, so nothing has
  // run. Options after the program name are refused. A deadline must parse as a finite number
  // above 0.
  const Case cases[] = {
      {{}, "daq_check: name a program or all (daq_check --help)\n"},
      {{"vx424diag", "--junit", "x.xml"}, "daq_check: option --junit after the program name: options come before it\n"},
      {{"--frobnicate", "vx424diag"}, "daq_check: unknown option --frobnicate\n"},
      {{"vx424diag", "--deadline"}, "daq_check: option --deadline after the program name: options come before it\n"},
      {{"--deadline"}, "daq_check: --deadline: 1 required SECONDS missing\n"},
      {{"--deadline", "0", "all"}, "daq_check: --deadline: a number of seconds above 0\n"},
      {{"--deadline", "1e400", "all"}, "daq_check: --deadline: a number of seconds above 0\n"},
      {{"--deadline", "soon", "all"}, "daq_check: --deadline: a number of seconds above 0\n"},
      {{"--deadline", "nan", "all"}, "daq_check: --deadline: a number of seconds above 0\n"},
      {{"--deadline", "-1", "all"}, "daq_check: --deadline: a number of seconds above 0\n"},
      // then the system's reason
      {{"--junit", file + "/x.xml", "all"}, "daq_check: cannot write " + file + "/x.xml: "},
      {{"--log", file + "/logs", "all"}, "daq_check: cannot write in " + file + "/logs: "},
      {{"vx424chk"},
       "daq_check: vx424chk is no self-test or dx510diag; the programs: hm236diag vx420diag vx414diag vx424diag "
       "hm230diag vx412diag vx418diag vx424bdiag vx416diag hm232diag hm234diag vx410diag vx422diag dx510diag, or "
       "all\n"},
      {{"all", "x"}, "daq_check: all takes no arguments\n"},
  };
  for (const Case& c : cases) {
    const auto r = run(check(c.args, kDxBoard));
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.status, 2) << name;
    // A case ending in ": " is followed by the system's reason, which varies. Only the prefix and
    // a single trailing newline are checked.
    if (c.err.ends_with(": ")) {
      EXPECT_TRUE(r.err.starts_with(c.err) && count(r.err, "\n") == 1 && r.err.ends_with("\n")) << r.err;
    } else {
      EXPECT_EQ(r.err, c.err) << name;
    }
    EXPECT_EQ(r.out, "") << name;
  }
  const auto help = run(check({"--help"}, kDxBoard));
  EXPECT_EQ(help.status, 0);
  // --help is the one option run that exits 0, and its usage goes to stdout.
  EXPECT_NE(help.out.find("usage: daq_check [OPTIONS] PROGRAM|all\n"), std::string::npos) << help.out;

  // a report that cannot be written once the run is done: said, and status 2
  if (testing_support::windows_programs()) return;  // no /dev/full
  // Writes to /dev/full fail with ENOSPC. The report is written after the run, yet it still turns
  // a pass into status 2.
  const auto full = run(check({"--junit", "/dev/full", "dx510diag"}, kDxBoard));
  EXPECT_EQ(full.status, 2) << full.out;
  EXPECT_EQ(full.err, "daq_check: cannot write /dev/full: No space left on device\n");
}

// A device code that no program serves: listed, not checked, and the
// verdict says that boards could not be checked.
TEST(DaqCheck, ABoardNoProgramServesIsListed) {
  if (testing_support::windows_programs()) GTEST_SKIP() << "the stand-in driver is a Linux library";
  // The bench is empty, so the only board is the one the library in UNKNOWN_BOARD_DRIVER_DIR
  // reports. LD_LIBRARY_PATH is searched before the default paths.
  Launch launch = check({"all"}, "");
  launch.env.push_back(std::string("LD_LIBRARY_PATH=") + UNKNOWN_BOARD_DRIVER_DIR);
  const auto r = run(launch);
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  // The whole output is checked. The board is listed as not checked, no program starts, and the
  // verdict is ERROR.
  EXPECT_EQ(r.out,
            "\nnot checked: slot 4: device code 0x1FF: no program checks this board\n"
            "\n==== all: ERROR; programs: 0 passed, 0 failed, 0 not checked; boards: 0 passed, 0 failed, 1 not "
            "checked\n");
}

TEST(DaqCheck, AProgramThatCannotStart) {
  // A path that cannot be started gives status 2 and an error naming it, not a FAIL verdict.
  const auto r = run(check({"/nonexistent/vx424diag"}, std::nullopt));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("daq_check: cannot start /nonexistent/vx424diag"), std::string::npos) << r.err;
}

}  // namespace
