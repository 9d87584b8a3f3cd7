// The sampling checks' output read back as numbers: statistics, volts, the
// lines of a run and the counting check, on small fixtures computed by hand.
#include "samples.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using samples::Scale;
using samples::SequenceFault;

// Each fixture's min, max, mean and population SD are worked by hand. For example, {-3, 3} has
// mean 0 and squares 9 + 9 = 18, and 18 / 2 = 9 gives SD 3. {0, 65535} has mean 32767.5, and both
// deviations are 32767.5, so the SD equals the mean.
TEST(Stats, SmallFixturesAgainstHandComputedValues) {
  const struct {
    std::vector<int32_t> values;
    int32_t min, max;
    double mean, sd;  // population standard deviation
  } cases[] = {
      // deviations -3 -1 -1 -1 0 0 2 4: squares 32, / 8 = 4
      {{2, 4, 4, 4, 5, 5, 7, 9}, 2, 9, 5.0, 2.0},
      {{32768}, 32768, 32768, 32768.0, 0.0},
      {{-3, 3}, -3, 3, 0.0, 3.0},
      {{0, 65535}, 0, 65535, 32767.5, 32767.5},
      // 35966, 35968, 35970: mean 35968, squares 4 + 0 + 4 = 8, / 3
      {{35966, 35968, 35970}, 35966, 35970, 35968.0, 1.632993161855452},
  };
  // peak_to_peak is checked against max - min, so {0, 65535} must yield 65535 without narrowing.
  for (const auto& c : cases) {
    const samples::Stats s = samples::stats_of(c.values);
    EXPECT_EQ(s.count, c.values.size());
    EXPECT_EQ(s.min, c.min);
    EXPECT_EQ(s.max, c.max);
    EXPECT_EQ(s.peak_to_peak(), c.max - c.min);
    // The means are exact in binary, so they are compared exactly; the SD of the last fixture is
    // sqrt(8/3), so the SD is only compared within 1e-12.
    EXPECT_DOUBLE_EQ(s.mean, c.mean);
    EXPECT_NEAR(s.sd, c.sd, 1e-12);
  }
  // An empty input only has its count checked; its other fields are not held to any value.
  EXPECT_EQ(samples::stats_of({}).count, 0u);
}

// The bench's rule: offset binary, 312.5 uV a step, 0x8000 is 0 V and 0x8C80
// is 1000 mV; other ranges and two's complement by option.
TEST(Scale, CodesAsVolts) {
  // The default Scale is the bench rule. For example, 0x8C80 - 0x8000 = 0xC80 = 3200 steps, and
  // 3200 x 312.5 uV = 1.0 V. 0x0000 is -32768 steps, or -10.24 V, and 0xFFFF is 32767 steps, or
  // 10.2396875 V.
  Scale bench;
  EXPECT_DOUBLE_EQ(bench.step_v(), 312.5e-6);
  // A null range keeps the default span. In the range cases, "5" fits +/-5 V: 0xC000 is 16384
  // steps above 0x8000, and 16384 x 5/32768 = 2.5. "0:10" fits 10 V over 65536 codes starting at 0
  // V. "-1:3" fits 4 V over 65536 codes: 0x4000 gives -1 + 1 = 0.
  const struct {
    const char* range;
    const char* code;
    uint16_t raw;
    double volts;
  } cases[] = {
      {nullptr, "offset", 0x8000, 0.0},    {nullptr, "offset", 0x8C80, 1.0},
      {nullptr, "offset", 0x0000, -10.24}, {nullptr, "offset", 0xFFFF, 10.2396875},
      {nullptr, "twos", 0x0000, 0.0},      {nullptr, "twos", 0x2710, 3.125},  // 10000 steps
      {nullptr, "twos", 0x8000, -10.24},   {nullptr, "twos", 0x7FFF, 10.2396875},
      {"5", "offset", 0xC000, 2.5},        {"0:10", "offset", 0x0000, 0.0},
      {"0:10", "offset", 0x8000, 5.0},     {"-1:3", "offset", 0x4000, 0.0},
  };
  for (const auto& c : cases) {
    // A fresh Scale per case keeps one case's range or code format from carrying into the next.
    Scale scale;
    if (c.range != nullptr) {
      // ASSERT ends the test at a refused range, since the volts that follow would be computed on
      // the default span.
      ASSERT_TRUE(samples::parse_range(c.range, scale)) << c.range;
    }
    ASSERT_TRUE(samples::parse_code_format(c.code, scale));
    // value turns the raw code into signed steps by the code format, and volts applies the range.
    // In two's complement 0x2710 is 10000 steps, so 3.125 V.
    EXPECT_NEAR(scale.volts(scale.value(c.raw)), c.volts, 1e-12) << c.code << " " << c.raw;
  }
  Scale scale;
  // Refused ranges: empty, a single bound of zero or below, text, low above high, equal bounds, a
  // missing bound, and nan or inf.
  for (const char* bad : {"", "0", "-1", "x", "3:1", "1:1", "1:", ":2", "nan", "inf"}) {
    EXPECT_FALSE(samples::parse_range(bad, scale)) << bad;
  }
  EXPECT_FALSE(samples::parse_code_format("binary", scale));
}

// Dump lines are groups of exactly four hex digits, in either case, each followed by a space. A
// trailing CR LF or blank is allowed. A line that ends in a board header after its codes is taken
// but does not end the scan. Adjust entries, five- or three-digit groups and other text are
// refused.
TEST(Lines, DumpAndAdjustLinesAndOthers) {
  const struct {
    const char* line;
    bool dump;
    std::vector<uint16_t> codes;
    bool ends_scan;
  } dumps[] = {
      {"0000 0001 0002 001f \n", true, {0x0000, 0x0001, 0x0002, 0x001F}, true},
      {"8c80 FFFF\r\n", true, {0x8C80, 0xFFFF}, true},
      {"1枚目のデータです。", true, {}, false},
      {"007e 007f 2枚目のデータです。", true, {0x007E, 0x007F}, false},
      {"", false, {}, true},
      {"Status = 1202", false, {}, true},
      {"00-8000 01-8001 ", false, {}, true},
      {"0000 00001", false, {}, true},
      {"0000 000", false, {}, true},
      {"VX-424を2枚検出しました。", false, {}, true},
      {"枚目のデータです。", false, {}, true},
  };
  for (const auto& c : dumps) {
    std::vector<uint16_t> codes;
    // ends starts true, so the false expectations show that parse_dump_line itself clears it.
    bool ends = true;
    EXPECT_EQ(samples::parse_dump_line(c.line, codes, ends), c.dump) << c.line;
    // codes and ends are checked only for lines the parser took.
    if (!c.dump) continue;
    EXPECT_EQ(codes, c.codes) << c.line;
    EXPECT_EQ(ends, c.ends_scan) << c.line;
  }
  std::vector<samples::Entry> entries;
  // The channel is decimal of any width here (05, 16, 304, 1023), then a dash and four hex digits.
  // The trailing space and CR LF are accepted.
  ASSERT_TRUE(samples::parse_adjust_line("05-07ff 16-8000 304-ffff 1023-0000 \r\n", entries));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].channel, 5);
  EXPECT_EQ(entries[0].code, 0x07FF);
  EXPECT_EQ(entries[2].channel, 304);
  EXPECT_EQ(entries[3].code, 0x0000);
  // "5-07ff" is refused where "05-07ff" is taken, so a channel needs two digits. Three or five hex
  // digits, another separator, a dump line, other text, or a trailing non-entry token all refuse
  // the whole line.
  for (const char* other : {"", "5-07ff", "05-07f", "05-07fff", "05_07ff", "0000 0001", "サンプリング", "05-07ff x"}) {
    EXPECT_FALSE(samples::parse_adjust_line(other, entries)) << other;
  }
}

// A run as the programs print it: title, status lines, the dump, the
// prompts, two displays.
TEST(Transcript, FindsTheDumpAndTheAdjustmentDisplays) {
  // Dump lines sit at the fifth to seventh lines, counting from 1. The blank line ends the dump.
  // The three adjust lines with channels 0 to 2 are split by "prompt", and the 16 and 17 line
  // starts a new display.
  std::istringstream run(
      "HM-230 動作確認プログラムV1.2\n"
      "VX-426を2枚検出しました。\n"
      "Status = 1202\n"
      "Status = 12a3\n"
      "0000 0001 0002 \n"
      "1000 1001 1002 \n"
      "2000 2001 \n"  // cut short: left out
      "\n"
      "調整を行う場合は\"C/c\"キーを、終了する場合は\"E/e\"キーを押して下さい。\n"
      "00-8000 01-8002 02-8004 \n"
      "00-8001 01-8003 02-8005 \n"
      "prompt\n"
      "00-7000 01-7001 02-7002 \n"
      "16-7000 17-7001 \n");
  const samples::Transcript t = samples::read_transcript(run);
  EXPECT_EQ(t.title, "HM-230 動作確認プログラムV1.2");
  ASSERT_TRUE(t.dump);
  // The first dump line sets the channel count to 3. The short third line is not a scan, but it
  // still sets last_line to 7 and adds the note.
  EXPECT_EQ(t.dump->channels, 3u);
  EXPECT_EQ(t.dump->scans(), 2u);
  EXPECT_EQ(t.dump->codes, (std::vector<uint16_t>{0x0000, 0x0001, 0x0002, 0x1000, 0x1001, 0x1002}));
  EXPECT_EQ(t.dump->first_line, 5u);
  EXPECT_EQ(t.dump->last_line, 7u);
  ASSERT_EQ(t.dump->notes.size(), 1u);
  EXPECT_EQ(t.dump->notes[0], "scan 2 (line 7) holds 2 samples, not 3: left out");
  // Consecutive adjust lines with the same channels join one phase. A line that is neither dump
  // nor adjust ends it, and so does a change of channel set.
  ASSERT_EQ(t.phases.size(), 3u);
  EXPECT_EQ(t.phases[0].channels, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(t.phases[0].lines(), 2u);
  EXPECT_EQ(t.phases[0].codes, (std::vector<uint16_t>{0x8000, 0x8002, 0x8004, 0x8001, 0x8003, 0x8005}));
  EXPECT_EQ(t.phases[1].lines(), 1u) << "a prompt between two displays parts them";
  EXPECT_EQ(t.phases[2].channels, (std::vector<int>{16, 17})) << "other channels: another display";
}

// vx428chk: the board header ends a line, but not the scan.
TEST(Transcript, Vx428BoardHeadersJoinTheLinesOfAScan) {
  // Each scan here runs across three lines: a header line, two codes that end in the next header,
  // and two more codes.
  std::istringstream run(
      "VX-428 動作確認プログラムV1.2\n"
      "使用しているXB-300の枚数を入力して下さい。\n"
      "1枚目のデータです。\n"
      "0000 0001 2枚目のデータです。\n"
      "0080 0081 \n"
      "1枚目のデータです。\n"
      "1000 1001 2枚目のデータです。\n"
      "1080 1081 \n"
      "\n");
  const samples::Transcript t = samples::read_transcript(run);
  ASSERT_TRUE(t.dump);
  // Four channels, being the two codes before the mid-line header plus the two after it. The
  // header-only lines add none.
  EXPECT_EQ(t.dump->channels, 4u);
  EXPECT_EQ(t.dump->codes, (std::vector<uint16_t>{0x0000, 0x0001, 0x0080, 0x0081, 0x1000, 0x1001, 0x1080, 0x1081}));
  // No notes, since both scans hold all four codes.
  EXPECT_TRUE(t.dump->notes.empty());
}

TEST(Transcript, TextWithoutCodesHasNoDump) {
  std::istringstream run("VX-424 動作確認プログラムV1.2\nVX-424が見つかりません。\n");
  // With no dump line at all, dump stays empty rather than holding zero scans.
  EXPECT_FALSE(samples::read_transcript(run).dump);
}

// A counting board's numbers with sample 6 (0x0006) lost and sample 0x000b
// read twice: both reported where they are, nothing else.
TEST(Counting, OneLostAndOneRepeatedSample) {
  const std::vector<uint16_t> codes = {0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0007, 0x0008,
                                       0x0009, 0x000a, 0x000b, 0x000b, 0x000c, 0x000d, 0x000e, 0x000f};
  // check_sequence expects each code to be one above the last, modulo 65536.
  const std::vector<SequenceFault> faults = samples::check_sequence(codes);
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].kind, SequenceFault::Kind::Lost);
  // index is the first code after the gap (0x0007 at index 6), and count is the number of codes
  // skipped between 0x0005 and 0x0007.
  EXPECT_EQ(faults[0].index, 6u);
  EXPECT_EQ(faults[0].count, 1u);
  EXPECT_EQ(faults[0].previous, 0x0005);
  EXPECT_EQ(faults[0].code, 0x0007);
  EXPECT_EQ(faults[1].kind, SequenceFault::Kind::Repeated);
  // The repeat is reported at the second 0x000b, index 11. Nothing is reported for 0x000c, which
  // follows it by one.
  EXPECT_EQ(faults[1].index, 11u);
  EXPECT_EQ(faults[1].code, 0x000b);
  // Across the 16-bit wrap, and backwards.
  EXPECT_TRUE(samples::check_sequence(std::vector<uint16_t>{0xFFFE, 0xFFFF, 0x0000, 0x0001}).empty());
  const std::vector<SequenceFault> back = samples::check_sequence(std::vector<uint16_t>{0x0010, 0x0011, 0x000e});
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].kind, SequenceFault::Kind::Back);
  // 0x0011 to 0x000e goes back 0x11 - 0x0e = 3, which is the count.
  EXPECT_EQ(back[0].count, 3u);
}

TEST(Counting, TellsACountingDumpFromThePattern) {
  samples::Dump counting;
  counting.channels = 4;
  // The codes run from 0xFFF0 past 0xFFFF to 0x0017 across 4 channels, so the pattern also spans
  // the wrap.
  for (uint16_t i = 0; i < 40; ++i) counting.codes.push_back(static_cast<uint16_t>(0xFFF0 + i));
  EXPECT_TRUE(samples::looks_like_counting(counting));
  counting.codes[2] = counting.codes[1];  // one fault does not hide the pattern
  EXPECT_TRUE(samples::looks_like_counting(counting));
  samples::Dump pattern;  // scan number in the top digit: counts within a scan only
  pattern.channels = 4;
  // Each scan is (scan << 12) | channel, giving 0x0000 to 0x0003, then 0x1000. Within a scan the
  // codes count, but each scan boundary jumps.
  for (uint16_t scan = 0; scan < 10; ++scan) {
    for (uint16_t ch = 0; ch < 4; ++ch) pattern.codes.push_back(static_cast<uint16_t>((scan % 16) << 12 | ch));
  }
  EXPECT_FALSE(samples::looks_like_counting(pattern));
  samples::Dump dc;
  dc.channels = 4;
  // A constant code is a repeat at every step after the first, so it is not counting.
  dc.codes.assign(40, 0x8C80);
  EXPECT_FALSE(samples::looks_like_counting(dc));
}

TEST(Lines, DisplayRepeatOfVx414Only) {
  // 16 is returned by program name or by title, for vx414 only. The name with an argument and the
  // VX-424 title both give 1.
  EXPECT_EQ(samples::display_repeat("vx414chk"), 16);
  EXPECT_EQ(samples::display_repeat("VX-414 動作確認プログラムV1.2"), 16);
  EXPECT_EQ(samples::display_repeat("vx424chk 1"), 1);
  EXPECT_EQ(samples::display_repeat("VX-424 動作確認プログラムV1.2"), 1);
}

}  // namespace
