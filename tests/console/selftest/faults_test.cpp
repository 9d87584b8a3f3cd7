// Faulty boards through bench files: each case is the healthy transcript of
// the board's program and model with the lines the fault changes. A failed
// check changes nothing else: every step runs, the board is stopped, and the
// program ends with status -1; a wait without a time-out runs until the
// bench's interrupt (SIGINT) ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "run_program.h"
#include "transcript.h"

namespace {

using selftest_text::board;
using selftest_text::board_part;
using selftest_text::first_difference;
using selftest_text::healthy;
using testing_support::run;
using testing_support::trace_calls;
using testing_support::trace_lines;

const int kInterrupted = testing_support::interrupted_status();

std::string one_board(const std::string& model, const std::string& rest = "") {
  return "[[board]]\nslot = 0\nmodel = \"" + model + "\"\n" + rest;
}

// A [[board.read]] rule of the status register.
std::string status_rule(int offset, const std::string& rule) {
  return "[[board.read]]\noffset = " + std::to_string(offset) + "\n" + rule + "\n";
}

const std::string kStuckClockFlag = status_rule(5, "set = 0x20");

struct Edit {
  std::string from, to;
};

struct Fault {
  const char* what;
  const char* program;
  std::string bench;
  const char* model;        // the healthy transcript the edits start from
  std::vector<Edit> edits;  // each `from` stands once in the healthy transcript
  std::string cut = {};     // an interrupted run ends right after this (edited) text
  int status = 255;
};

std::string abnormal(const std::string& label, const std::string& value, const std::string& expected) {
  return label + "(" + value + "H)は異常です。\n\t期待値は(" + expected + "H)です。\n";
}
std::string normal(const std::string& label, const std::string& value) { return selftest_text::normal(label, value); }
std::string counts(const std::string& k, const std::string& d, bool ok) {
  return "クロック数(" + k + ")、データ数(" + d + ")は" + (ok ? "正常です。\n" : "\n\t異常です。\n");
}
std::string fifo(const std::string& full, const std::string& half) {
  return "FULL =（" + full + ") HALF = (" + half + ")です。\n";
}
const std::string kManual = "マニュアル・サンプリング後のステータス";
const std::string kRead = "データ読み取り後のステータス";
const std::string kFull = "サンプリング後のステータス";
const std::string kCleared = "フラグ・クリア後のステータス";
const std::string kReset = "リセット時のステータス";
const std::string kClock10 = "１０ＭＨｚクロックのテスト中．．．終了しました。\n";
const std::string kClock8 = "８．１９２ＭＨｚクロックのテスト中．．．終了しました。\n";
const std::string kClock40 = "４０ＭＨｚクロックのテスト中．．．終了しました。\n";
const std::string kClock32 = "３２．７６８ＭＨｚクロックのテスト中．．．終了しました。\n";
const std::string k11 = "クロック数(11)、データ数(11)は正常です。\n";
const std::string kSampling = "サンプリング中．．．";
const std::string kFifoCount = "ＦＩＦＯカウント中．．．";

// The dots of an HM board's full sampling wait, each with its memory count.
std::string progress(int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += "．" + selftest_text::memory_line("#");
  return t;
}

// The time the sequence reaches its steps on a healthy VX board: the clock
// test's two runs take 2 x 1021 ms from about 0 ms on, the full sampling a
// few ms more; the FIFO count starts near 2.05 s.

// clang-format off
const Fault kFaults[] = {
  {"status bit 3 on a program that expects it: the expected-value line", "vx424bdiag", one_board("VX-424"), "VX-424B",
   {{normal(kManual, "8b"), abnormal(kManual, "83", "008b")}, {normal(kRead, "8a"), abnormal(kRead, "82", "008a")},
    {normal("ステータス", "8a"), abnormal("ステータス", "82", "008a")}, {normal(kFull, "ad"), abnormal(kFull, "a5", "00ad")}}},

  {"status bit 3 that never sets (read override 'clear')", "vx420diag", one_board("VX-420", status_rule(5, "clear = 0x08")), "VX-420",
   {{normal(kManual, "8b"), abnormal(kManual, "83", "008b")}, {normal(kRead, "8a"), abnormal(kRead, "82", "008a")},
    {normal(kFull, "ad"), abnormal(kFull, "a5", "00ad")}}},

  {"VX-410: a counter flag stuck set counts under 0x7FF, not under 0xFF between the clock runs nor under 0x5FF after the "
   "full sampling; the counter test's wait ends at once, before the counted run has its samples",
   "vx410diag", one_board("VX-410", status_rule(0x0A, "set = 0x200")), "VX-410",
   {{normal(kReset, "0002"), abnormal(kReset, "0202", "0002")}, {normal(kManual, "0083"), abnormal(kManual, "0283", "0083")},
    {normal(kRead, "0082"), abnormal(kRead, "0282", "0082")}, {normal("ステータス", "0082"), normal("ステータス", "0282")},
    {normal(kFull, "00b5"), normal(kFull, "02b5")}, {normal(kCleared, "0011"), abnormal(kCleared, "0211", "0011")},
    {normal("トリガ禁止後のステータス", "0001"), abnormal("トリガ禁止後のステータス", "0201", "0001")},
    {"フラグは(0002H)です。\n", "フラグは(0202H)です。\n"}, {"データ数(100)は正常です。\n", "データ数(#)は異常です。\n"}}},

  {"VX-410: the error bit 0x400 stuck set is abnormal under 0x7FF and under 0x5FF after the full sampling, normal "
   "under 0xFF between the clock runs, and shown in the final flag report",
   "vx410diag", one_board("VX-410", status_rule(0x0A, "set = 0x400")), "VX-410",
   {{normal(kReset, "0002"), abnormal(kReset, "0402", "0002")}, {normal(kManual, "0083"), abnormal(kManual, "0483", "0083")},
    {normal(kRead, "0082"), abnormal(kRead, "0482", "0082")}, {normal("ステータス", "0082"), normal("ステータス", "0482")},
    {normal(kFull, "00b5"), abnormal(kFull, "04b5", "00b5")}, {normal(kCleared, "0011"), abnormal(kCleared, "0411", "0011")},
    {normal("トリガ禁止後のステータス", "0001"), abnormal("トリガ禁止後のステータス", "0401", "0001")},
    {"フラグは(0002H)です。\n", "フラグは(0402H)です。\n"}}},

  {"below-half bit stuck set: the FIFO count's N is 1 and FULL one more than HALF", "vx412diag",
   one_board("VX-412", status_rule(0x0A, "set = 0x02")), "VX-412",
   {{normal(kCleared, "1201"), abnormal(kCleared, "1203", "0001")}, {fifo("1024", "511"), fifo("1024", "1023")}}},

  {"a FIFO of 10 samples: K = 11 with D = 10, the lost sample's full flag between the runs", "vx424diag",
   one_board("VX-424", "fifo_samples = 10\n"), "VX-424",
   {{kClock10 + k11 + normal("ステータス", "82"), kClock10 + counts("11", "10", false) + abnormal("ステータス", "86", "0082")},
    {kClock8 + k11, kClock8 + counts("11", "10", false)}, {fifo("1024", "511"), fifo("10", "4")}}},

  {"a FIFO that never empties: D = -1, and FULL = N - 1 with HALF = -1", "vx424diag",
   one_board("VX-424", "fifo = \"never_empty\"\n"), "VX-424",
   {{normal(kRead, "82"), abnormal(kRead, "83", "0082")},
    {kClock10 + k11 + normal("ステータス", "82"), kClock10 + counts("11", "-1", false) + abnormal("ステータス", "83", "0082")},
    {kClock8 + k11, kClock8 + counts("11", "-1", false)}, {fifo("1024", "511"), fifo("512", "-1")}}},

  {"a dead second clock: K = 0, and the data count on the empty FIFO reads 1", "vx418diag",
   one_board("VX-418", "dead_clock = \"second\"\n"), "VX-418",
   {{kClock32 + k11, kClock32 + counts("0", "1", false)}}},

  {"clocks 20 % fast: 13 pulses in the window", "vx416diag", one_board("VX-416", "clock_ppm = 200000\n"), "VX-416",
   {{kClock10 + k11, kClock10 + counts("13", "13", false)}, {kClock8 + k11, kClock8 + counts("13", "13", false)}}},

  {"clocks 10 % slow: 10 pulses in the window", "vx416diag", one_board("VX-416", "clock_ppm = -100000\n"), "VX-416",
   {{kClock10 + k11, kClock10 + counts("10", "10", false)}, {kClock8 + k11, kClock8 + counts("10", "10", false)}}},

  // The window of 1020 ms ends at the first poll that finds the flag clear
  // at 1021 ms: a clock 1.5 % slow brings its pulse 10 at 1015 ms, still in
  // it, one 2.5 % slow at 1026 ms, out of it; 7 % fast brings pulse 11 at
  // 1028 ms, out of it, 8.5 % fast at 1014 ms, in it. So the window is
  // pinned to a few ms of its length.
  {"clocks 1.5 % slow: pulse 10 at 1015 ms still counts", "vx416diag", one_board("VX-416", "clock_ppm = -15000\n"), "VX-416", {}},
  {"clocks 2.5 % slow: pulse 10 at 1026 ms is past the window", "vx416diag", one_board("VX-416", "clock_ppm = -25000\n"), "VX-416",
   {{kClock10 + k11, kClock10 + counts("10", "10", false)}, {kClock8 + k11, kClock8 + counts("10", "10", false)}}},
  {"clocks 7 % fast: pulse 11 at 1028 ms is past the window", "vx416diag", one_board("VX-416", "clock_ppm = 70000\n"), "VX-416", {}},
  {"clocks 8.5 % fast: pulse 11 at 1014 ms counts", "vx416diag", one_board("VX-416", "clock_ppm = 85000\n"), "VX-416",
   {{kClock10 + k11, kClock10 + counts("12", "12", false)}, {kClock8 + k11, kClock8 + counts("12", "12", false)}}},
  {"the same on the 40 MHz and 32.768 MHz clocks of a 32-bit divider: 1.5 % slow", "vx418diag", one_board("VX-418", "clock_ppm = -15000\n"), "VX-418", {}},
  {"the same: 2.5 % slow", "vx418diag", one_board("VX-418", "clock_ppm = -25000\n"), "VX-418",
   {{kClock40 + k11, kClock40 + counts("10", "10", false)}, {kClock32 + k11, kClock32 + counts("10", "10", false)}}},

  {"a clock flag that will not clear ends its count with the window, far above 11", "vx424diag",
   one_board("VX-424", kStuckClockFlag), "VX-424",
   {{normal(kReset, "02"), abnormal(kReset, "22", "0002")}, {normal(kManual, "83"), abnormal(kManual, "a3", "0083")},
    {normal(kRead, "82"), abnormal(kRead, "a2", "0082")},
    {kClock10 + k11 + normal("ステータス", "82"), kClock10 + counts("#", "11", false) + abnormal("ステータス", "a2", "0082")},
    {kClock8 + k11, kClock8 + counts("#", "11", false)}, {normal(kCleared, "01"), abnormal(kCleared, "21", "0001")},
    {"フラグは(02H)です。\n", "フラグは(22H)です。\n"}}},

  {"vx410diag's counted run loses a sample in a 99-sample FIFO: 99, abnormal without a line break", "vx410diag",
   one_board("VX-410", "fifo_samples = 99\n"), "VX-410",
   {{fifo("4096", "2047"), fifo("99", "48")}, {"データ数(100)は正常です。\n", "データ数(99)は異常です。\n"}}},

  {"HM-230-8MW whose memory count register counts 0x10: 16 / 2 + 1 for the not-empty bit", "hm230diag",
   one_board("HM-230-8MW", "fifo_samples = 1024\nmemory_count = 0x10\n"), "HM-230-8MW",
   {{selftest_text::memory_line("1"), selftest_text::memory_line("9")},
    {progress(3), ""}, {selftest_text::memory_line("8388608"), selftest_text::memory_line("9")}, {fifo("8388608", "4194303"), fifo("1024", "511")}}},

  {"HM-230-16MW, the same register: 16 + 1", "hm230diag",
   one_board("HM-230-16MW", "fifo_samples = 1024\nmemory_count = 0x10\n"), "HM-230-16MW",
   {{selftest_text::memory_line("1"), selftest_text::memory_line("17")},
    {progress(7), ""},
    {selftest_text::memory_line("16777216"), selftest_text::memory_line("17")},
    {kFifoCount + selftest_text::kLargeMemoryNotice, kFifoCount}, {fifo("16777216", "8388607"), fifo("1024", "511")}}},

  {"HM-232, four byte reads of 0x10, 0, 0, 0: 17", "hm232diag",
   one_board("HM-232", "fifo_samples = 1024\nmemory_count = 0x10\n"), "HM-232",
   {{selftest_text::memory_line("1"), selftest_text::memory_line("17")}, {progress(16), ""},
    {selftest_text::memory_line("8388608"), selftest_text::memory_line("17")},
    {kFifoCount + selftest_text::kMegaFifoNotice, kFifoCount}, {fifo("8388608", "4194303"), fifo("1024", "511")}}},

  {"a FIFO that never fills: the status wait prints a dot every 5000 ms until interrupted", "vx424diag",
   one_board("VX-424", "fifo = \"never_full\"\n") + "[clock]\ninterrupt_ms = 18000\n", "VX-424",
   {{kSampling + "終了しました。\n", kSampling + "．．．"}}, kSampling + "．．．", kInterrupted},

  {"hm236diag on a VX-428 that never fills: dots only", "hm236diag",
   one_board("VX-428", "fifo = \"never_full\"\n") + "[clock]\ninterrupt_ms = 13000\n", "VX-428",
   {{kSampling + "終了しました。\n", kSampling + "．．"}}, kSampling + "．．", kInterrupted},

  {"hm236diag on an HM-236 that never fills: each dot with the memory count, on the line of the dots", "hm236diag",
   one_board("HM-236", "fifo_samples = 1024\nfifo = \"never_full\"\n") + "[clock]\ninterrupt_ms = 13000\n", "HM-236",
   {{kSampling, kSampling + "．" + selftest_text::memory_line("1023") + "．" + selftest_text::memory_line("1023")}},
   kSampling + "．" + selftest_text::memory_line("1023") + "．" + selftest_text::memory_line("1023"), kInterrupted},

  {"hm232diag on an HM-232 that never fills: the counts start on a line of their own", "hm232diag",
   one_board("HM-232", "fifo_samples = 1024\nfifo = \"never_full\"\n") + "[clock]\ninterrupt_ms = 8000\n", "HM-232",
   {{kSampling + "\n", kSampling + "\n．" + selftest_text::memory_line("1023")}},
   kSampling + "\n．" + selftest_text::memory_line("1023"), kInterrupted},

  {"a FIFO that never drains below half: the mega-FIFO notice at 5000 ms, then dots (VX-426)", "hm230diag",
   one_board("VX-426", "fifo = \"never_below_half\"\n") + "[clock]\ninterrupt_ms = 19000\n", "VX-426",
   {{kFifoCount, kFifoCount + selftest_text::kMegaFifoNotice + "．．"}}, kFifoCount + selftest_text::kMegaFifoNotice + "．．", kInterrupted},

  {"the same on an HM-230-8MW: the large-memory notice", "hm230diag",
   one_board("HM-230-8MW", "fifo_samples = 1024\nfifo = \"never_below_half\"\n") + "[clock]\ninterrupt_ms = 19000\n", "HM-230-8MW",
   {{progress(3), ""}, {selftest_text::memory_line("8388608"), selftest_text::memory_line("1024")},
    {kFifoCount, kFifoCount + selftest_text::kLargeMemoryNotice + "．．"}},
   kFifoCount + selftest_text::kLargeMemoryNotice + "．．", kInterrupted},

  {"a board clock just before the tick counter's wrap: every window runs its full length", "vx424diag",
   "[clock]\nstart_ms = 4294966795\n" + one_board("VX-424"), "VX-424", {}},

  {"the wrap in the middle of an HM board's 82 s wait: still a dot every 5000 ms", "hm232diag",
   "[clock]\nstart_ms = 4294937296\n" + one_board("HM-232"), "HM-232", {}},
};
// clang-format on

std::string edited(std::string text, const std::vector<Edit>& edits, const char* what) {
  for (const Edit& e : edits) {
    const size_t at = text.find(e.from);
    EXPECT_NE(at, std::string::npos) << what << ": not in the healthy transcript:\n" << e.from;
    if (at == std::string::npos) continue;
    EXPECT_EQ(text.find(e.from, at + 1), std::string::npos) << what << ": twice in the healthy transcript:\n" << e.from;
    text.replace(at, e.from.size(), e.to);
  }
  return text;
}

bool is_twin(const std::string& program) { return program.rfind("hm", 0) == 0; }

TEST(Faults, EachChangesOnlyItsLines) {
  for (const Fault& f : kFaults) {
    const auto r = run({.program = f.program, .bench = f.bench});
    std::string want = edited(board(healthy(f.program, f.model), 1, is_twin(f.program)), f.edits, f.what);
    if (!f.cut.empty()) {
      const size_t at = want.find(f.cut);
      ASSERT_NE(at, std::string::npos) << f.what;
      want.erase(at + f.cut.size());
    }
    EXPECT_EQ(first_difference(board_part(r.out, 1), want), "") << f.what;
    EXPECT_EQ(r.status, f.status) << f.what;
    EXPECT_EQ(trace_lines(r.trace, "Stop_Driver(").size(), f.status == 255 ? 1u : 0u) << f.what;
  }
}

// The count of a clock flag that will not clear: every poll of the window
// counts it (a poll, a clear write and a tick read, about 1 us of board time).
TEST(Faults, StuckClockFlagCountIsThePollsOfTheWindow) {
  const auto r = run({.program = "vx424diag", .bench = one_board("VX-424", kStuckClockFlag), .trace = false});
  const size_t at = r.out.find("クロック数(");
  ASSERT_NE(at, std::string::npos);
  const long k = std::stol(r.out.substr(at + std::string("クロック数(").size()));
  EXPECT_GT(k, 500'000);
  EXPECT_LT(k, 1'100'000);
}

// The bit-3 seen flag outlives the board that raised it: a VX-424B first
// makes vx424diag write 0xAC to both boards' flag clear; the other way
// round, the first board's flag clear is 0xA4. Either way every check is
// normal, bit 3 taken off the value shown.
TEST(Faults, Bit3SeenFlagOutlivesItsBoard) {
  struct Order {
    const char *first, *second;
    std::vector<std::string> flag_clears;
  };
  const Order orders[] = {
      {"VX-424B", "VX-424", {"WriteByte(0xd000, 0x05, 0xac)", "WriteByte(0xd100, 0x05, 0xac)"}},
      {"VX-424", "VX-424B", {"WriteByte(0xd000, 0x05, 0xa4)", "WriteByte(0xd100, 0x05, 0xac)"}},
  };
  for (const Order& o : orders) {
    const auto r = run(
        {.program = "vx424diag", .bench = one_board(o.first) + "[[board]]\nslot = 1\nmodel = \"" + o.second + "\"\n"});
    const auto& h = healthy("vx424diag", "VX-424");
    EXPECT_EQ(first_difference(board_part(r.out, 1), board(h, 1, false)), "") << o.first;
    EXPECT_EQ(first_difference(board_part(r.out, 2), board(h, 2, false)), "") << o.first;
    std::vector<std::string> clears;
    for (const std::string& line : trace_lines(r.trace, "WriteByte(0xd")) {
      if (line.find(", 0x05, 0xa") != std::string::npos) clears.push_back(line);
    }
    EXPECT_EQ(clears, o.flag_clears) << o.first;
  }
}

// vx414diag waits 500 ms after writing 0x00 to the sampling control, before
// the manual sampling read: an interrupt 400 ms in finds it waiting, one at
// 600 ms finds the manual sampling checked.
TEST(Faults, Vx414diagWaits500msBeforeTheManualSampling) {
  for (const auto& [ms, checked] : {std::pair{400, false}, std::pair{600, true}}) {
    const auto r = run({.program = "vx414diag",
                        .bench = "[clock]\ninterrupt_ms = " + std::to_string(ms) + "\n" + one_board("VX-414")});
    EXPECT_EQ(r.status, kInterrupted) << ms;
    EXPECT_EQ(r.out.find("マニュアル・サンプリング後のステータス(1283H)は正常です。\n") != std::string::npos, checked)
        << ms;
    const auto calls = trace_calls(r.trace);
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "ReadWord(0xd000, 0x0c) = 0x0000") != calls.end(), checked) << ms;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "WriteWord(0xd000, 0x06, 0x0)"), calls.end()) << ms;
  }
}

}  // namespace
