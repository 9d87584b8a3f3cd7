// daq_analyze on saved runs: the report, the counting check, the CSV and the
// picture, and what it says about files it cannot use.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <fstream>
#include <sstream>
#include <string>

#include "program_list.h"
#include "run_program.h"

namespace {

using testing_support::Launch;
using Output = testing_support::Run;

// Runs daq_analyze with `args`, and `keys` go in as its standard input. That is how the "-"
// argument in the tests below receives a run's text. Empty `keys` gives an empty standard input.
Output analyze(std::vector<std::string> args, std::string keys = {}) {
  Launch launch{.program = testing_support::program_path("daq_analyze"), .args = std::move(args)};
  launch.keys = std::move(keys);
  launch.trace = false;
  return testing_support::run(launch);
}

// A sampling check's output on a bench of the test's choosing.
std::string run_check(const std::string& program, const std::string& keys, const std::string& bench = {}) {
  // `program` is a bare program name, as in the tables below, not a path. The bench is set only
  // when the test gives one, so an empty `bench` leaves the launcher's own default.
  Launch launch{.program = program, .keys = keys};
  if (!bench.empty()) launch.bench = bench;
  launch.trace = false;
  const Output run = testing_support::run(launch);
  // EXPECT rather than ASSERT: a failing check still returns its output, and the analysis that
  // follows reports on it too.
  EXPECT_EQ(run.status, 0) << program << run.err;
  return run.out;
}

// getline drops each '\n', so a final newline adds no empty line at the end. Inner blank lines
// stay as empty strings, and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Only a whole-line match counts; a line that merely starts with or contains `line` does not.
bool has_line(const std::string& text, const std::string& line) {
  for (const std::string& l : lines_of(text)) {
    if (l == line) return true;
  }
  return false;
}

std::string read_file(const std::string& path) {
  // Binary mode keeps the bytes as written. A file that cannot be opened yields an empty string,
  // which then fails the row count in the CSV test.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Two channels, four scans, a DC level with a little noise: the statistics
// computed by hand. Dump, ch 0: 35966 35968 35968 35970: mean 35968
// (1.0000000 V), deviations -2 0 0 2, population sd sqrt(8 / 4) = 1.41 codes
// = 0.0004419 V, p-p 4 codes = 0.0012500 V; ch 1: 0x8000 four times, 0 V.
// Display, ch 0: 35968 35969 35970: mean 35969 (1.0003125 V), sd sqrt(2 / 3)
// = 0.82 codes = 0.0002552 V; ch 1: 32767 32769 32768 around 0 V.
// Resolution: log2(65536 / 1.41) = 15.50 effective and log2(65536 / (6.6 x
// 1.41)) = 12.78 noise-free bits; 0.82 LSB: 16 (the cap) and 13.57.
TEST(Analyze, StatisticsOfASmallRun) {
  const std::string path =
      testing_support::scratch_file("dc.txt",
                                    "VX-416 動作確認プログラムV1.2\n"
                                    "VX-416を1枚検出しました。\n"
                                    "8c7e 8000 \n"
                                    "8c80 8000 \n"
                                    "8c80 8000 \n"
                                    "8c82 8000 \n"
                                    "\n"
                                    "調整を行う場合は\"C/c\"キーを、終了する場合は\"E/e\"キーを押して下さい。\n"
                                    "00-8c80 01-7fff \n"
                                    "00-8c81 01-8001 \n"
                                    "00-8c82 01-8000 \n");
  // No standard input is needed; the run is read from the file path.
  const Output run = analyze({path});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> expected = {
      path + ": VX-416 動作確認プログラムV1.2",
      "codes: offset binary, -10.24 V to +10.24 V, 312.5 uV a step",
      "",
      "dump: 4 scans of 2 channels (lines 3 to 6)",
      "    ch samples    min    max       mean  std dev    p-p       min V       max V      mean V  std dev V      p-p V",
      "     0       4  35966  35970   35968.00     1.41      4  +0.9993750  +1.0006250  +1.0000000  0.0004419  0.0012500",
      "     1       4  32768  32768   32768.00     0.00      0  +0.0000000  +0.0000000  +0.0000000  0.0000000  0.0000000",
      "noise: LSB rms; bits of 16 left above it, effective and noise-free",
      "    ch  rms LSB  eff bits noise-free",
      "     0     1.41     15.50      12.78",
      "     1     0.00     16.00      16.00",
      "",
      "adjustment 1: channels 0 to 1, 3 lines (lines 9 to 11)",
      "    ch samples    min    max       mean  std dev    p-p       min V       max V      mean V  std dev V      p-p V",
      "     0       3  35968  35970   35969.00     0.82      2  +1.0000000  +1.0006250  +1.0003125  0.0002552  0.0006250",
      "     1       3  32767  32769   32768.00     0.82      2  -0.0003125  +0.0003125  +0.0000000  0.0002552  0.0006250",
      "noise: LSB rms; bits of 16 left above it, effective and noise-free",
      "    ch  rms LSB  eff bits noise-free",
      "     0     0.82     16.00      13.57",
      "     1     0.82     16.00      13.57",
  };
  // The whole report is compared in order, so any extra, missing or reordered line fails.
  EXPECT_EQ(lines_of(run.out), expected);
}

// A counting board's dump with sample 0x000a lost and 0x0015 read twice:
// both named at their scan, channel and line; status 1.
TEST(Analyze, CountingCheckReportsEveryLostAndRepeatedSample) {
  const std::string run_text =
      "VX-420 動作確認プログラムV1.2\n"
      "VX-420を1枚検出しました。\n"
      "0000 0001 0002 0003 0004 0005 0006 0007 \n"
      "0008 0009 000b 000c 000d 000e 000f 0010 \n"
      "0011 0012 0013 0014 0015 0015 0016 0017 \n"
      "0018 0019 001a 001b 001c 001d 001e 001f \n"
      "\n";
  const Output run = analyze({"-"}, run_text);
  // Status 1 marks a dump that was read but failed the counting check. The unusable-file test
  // below expects 2 instead.
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<std::string> lines = lines_of(run.out);
  // The ASSERT guards the slice below: with fewer than three lines, lines.end() - 3 would fall
  // before the start.
  ASSERT_GE(lines.size(), 3u);
  // Only the last three lines are checked, because the counting section ends the report.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{
                "counting: 32 samples, 0x0000 to 0x001f: 1 lost, 1 repeated, 0 out of order",
                "  scan 1, channel 2 (sample 10, line 4): 1 sample lost (0x000b follows 0x0009)",
                "  scan 2, channel 5 (sample 21, line 5): sample repeated (0x0015 again)",
            }));
}

// A real run of a counting bench: the whole dump in sequence.
TEST(Analyze, CountingBenchRunIsInSequence) {
  // The bench sets the board's data to "counting". Its dump of 200 scans of 32 channels gives 6400
  // samples, so the last is 6399 = 0x18ff.
  const std::string out = run_check("vx424chk", "E", "[[board]]\nslot = 0\nmodel = \"VX-424\"\ndata = \"counting\"\n");
  const Output run = analyze({"-"}, out);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(has_line(run.out, "counting: 6400 samples, 0x0000 to 0x18ff: in sequence, none lost or repeated"))
      << run.out;
}

// Every sampling check's dump is found, with its scans and channels.
TEST(Analyze, EverySamplingCheck) {
  // Each row gives a program, the keys it is run with, and the dump line its analysis must print.
  const struct Case {
    const char* program;
    const char* keys;
    const char* dump;
  } cases[] = {
      {"vx424chk", "E", "dump: 200 scans of 32 channels (lines 3 to 202)"},
      {"vx420chk", "E", "dump: 200 scans of 16 channels (lines 3 to 202)"},
      {"vx416chk", "E", "dump: 200 scans of 8 channels (lines 3 to 202)"},
      {"vx422chk", "E", "dump: 200 scans of 16 channels (lines 3 to 202)"},
      {"vx428chk", "2E", "dump: 20 scans of 256 channels (lines 4 to 63)"},
      {"vx412chk", "E", "dump: 200 scans of 16 channels (lines 3 to 202)"},
      {"vx414chk", "E", "dump: 200 scans of 48 channels (lines 3 to 202)"},
      {"vx418chk", "E", "dump: 319 scans of 16 channels (lines 3 to 321)"},
      {"vx426chk", "E", "dump: 200 scans of 8 channels (lines 3 to 202)"},
      {"hm230chk", "E", "dump: 200 scans of 8 channels (lines 5 to 204)"},
      {"vx410chk", "E", "dump: 200 scans of 4 channels (lines 3 to 202)"},
  };
  // An empty result means every program in the "sampling" list has a row here, so adding a program
  // without a row fails this test.
  EXPECT_EQ(testing_support::without_row({"sampling"}, testing_support::names_of(cases, &Case::program)), "")
      << "programs of console/programs.txt without a row in this table";
  // Each check is run live, and its output is piped into the analysis through standard input.
  for (const auto& c : cases) {
    const Output run = analyze({"-"}, run_check(c.program, c.keys));
    EXPECT_EQ(run.status, 0) << c.program << run.err;
    EXPECT_TRUE(has_line(run.out, c.dump)) << c.program << "\n" << run.out;
  }
}

// The adjustment display of vx414chk (16 lines a pass) and of a group.
TEST(Analyze, AdjustmentDisplays) {
  // vx414chk's display shows one pass of 16 lines, each repeated 16 times, after its dump. The
  // line range counts from the top of the whole saved output.
  const Output run414 = analyze({"-"}, run_check("vx414chk", "C0xE"));
  EXPECT_TRUE(has_line(run414.out,
                       "adjustment 1: channels 0 to 15, 16 lines (1 passes, each shown 16 times) "
                       "(lines 209 to 224)"))
      << run414.out;
  const Output run424 = analyze({"-"}, run_check("vx424chk", "C1xE"));
  // A one-line adjustment display holds one sample a channel.
  EXPECT_TRUE(has_line(run424.out, "adjustment 1: channels 16 to 31, 1 line (lines 208 to 208)")) << run424.out;
  // With one sample, the noise table prints this note in place of figures.
  EXPECT_TRUE(has_line(run424.out, "    16   (1 sample: too few for a noise)")) << run424.out;
}

// The samples as CSV: a heading and one row per scan, one column per channel.
TEST(Analyze, CsvHasOneRowPerScanAndOneColumnPerChannel) {
  // The run is saved first so the analysis reads it from a path, the way a CSV would be made from
  // a stored run.
  const std::string run_file = testing_support::scratch_file("vx424.txt", run_check("vx424chk", "E"));
  const std::string csv = testing_support::scratch_dir() + "/vx424.csv";
  const Output run = analyze({run_file, "--csv", csv});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> rows = lines_of(read_file(csv));
  // One heading row plus the dump's 200 scans gives 201 rows.
  ASSERT_EQ(rows.size(), 201u);
  std::string heading;
  // The heading is ch0,ch1,...,ch31, with no trailing comma.
  for (int ch = 0; ch < 32; ++ch) heading += (ch == 0 ? "ch" : ",ch") + std::to_string(ch);
  EXPECT_EQ(rows[0], heading);
  for (size_t r = 1; r < rows.size(); ++r) {
    // 31 commas give 32 columns, one per channel, in every data row.
    EXPECT_EQ(std::count(rows[r].begin(), rows[r].end(), ','), 31) << r;
  }
  // The default pattern: scan 3, channel 5 reads 0x3005 (12293).
  EXPECT_EQ(rows[4].substr(0, 36), "12288,12289,12290,12291,12292,12293,");
}

// The picture of a sine bench, decoded again: its size, and the first two
// traces' colours inside the plot, not only in the legend.
TEST(Analyze, PngShowsTheTraces) {
  // Channel 0 swings +-5000 mV around 0. Channel 1 swings 2000 mV around -3000 mV, so both traces
  // lie inside the plot.
  const std::string bench =
      "[[board]]\nslot = 0\nmodel = \"VX-424\"\n"
      "[[board.input]]\nch = 0\nsine = { amplitude = 5000.0, period_ms = 32.0 }\n"
      "[[board.input]]\nch = 1\ndc = -3000.0\nsine = { amplitude = 2000.0, period_ms = 16.0 }\n";
  const std::string run_file = testing_support::scratch_file("sine.txt", run_check("vx424chk", "E", bench));
  const std::string png = testing_support::scratch_dir() + "/sine.png";
  // Only channels 0 and 1 are drawn, at 640 x 400 pixels.
  const Output run = analyze({run_file, "--png", png, "--channels", "0-1", "--size", "640x400"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
  EXPECT_EQ(image.width(), 640);
  EXPECT_EQ(image.height(), 400);
  // The two colours match when the summed red, green and blue differences are under 60. This
  // tolerates the blended edges of drawn lines.
  auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 60;
  };
  int first = 0;
  int second = 0;
  int rows_with_first = 0;
  // Pixels are counted only in the window x 85..399, y 45..329 of the picture, not across all of
  // it.
  for (int y = 45; y < 330; ++y) {
    bool in_row = false;
    for (int x = 85; x < 400; ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (near(pixel, 0x1f77b4)) {
        ++first;
        in_row = true;
      }
      second += near(pixel, 0xff7f0e) ? 1 : 0;
    }
    rows_with_first += in_row ? 1 : 0;
  }
  EXPECT_GT(first, 300);
  EXPECT_GT(second, 300);
  // 200 of the window's 285 rows must hold channel 0's colour.
  EXPECT_GT(rows_with_first, 200) << "a sine of +-5 V spans most of the plot's height";
}

TEST(Analyze, FileWithoutDumpGetsOneLineAndStatus2) {
  // The file has a title but no code lines, so there is nothing to analyze.
  const std::string path = testing_support::scratch_file("no_dump.txt", "VX-424 動作確認プログラムV1.2\nno board\n");
  const Output run = analyze({path});
  EXPECT_EQ(run.status, 2);
  // With status 2, the report stays empty and the reason goes to standard error.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "daq_analyze: " + path + ": no sample dump in it (lines of four-digit codes, one per scan)\n");
  // Empty standard input is named "standard input" in the message.
  const Output empty = analyze({"-"}, "");
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.err, "daq_analyze: standard input: no sample dump in it (lines of four-digit codes, one per scan)\n");
  const Output missing = analyze({testing_support::scratch_dir() + "/missing.txt"});
  EXPECT_EQ(missing.status, 2);
  // The system's error text follows "cannot read".
  EXPECT_EQ(missing.err, "daq_analyze: " + testing_support::scratch_dir() +
                             "/missing.txt: cannot read (No such file or directory)\n");
}

// A CSV or a picture that cannot be written whole is an error, not success.
TEST(Analyze, FullDiskIsAnError) {
  // A two-scan run of two channels is enough to produce both a CSV and a picture.
  const std::string run_file = testing_support::scratch_file("full.txt", "0000 0001 \n0002 0003 \n");
  for (const char* option : {"--csv", "--png"}) {
    // Opening /dev/full succeeds, but every write to it fails with "No space left on device". So
    // only a checked write result, not the open, can reveal the failure.
    const Output run = analyze({run_file, option, "/dev/full"});
    EXPECT_EQ(run.status, 2) << option;
    EXPECT_EQ(run.err, "daq_analyze: /dev/full: cannot write (No space left on device)\n") << option;
  }
  // Under sh -c, the words after the script become $0 and $1. exec replaces the shell, so the
  // status seen is daq_analyze's own, with its standard output sent to /dev/full.
  Launch report{
      .program = "/bin/sh",
      .args = {"-c", "exec \"$0\" \"$1\" > /dev/full", testing_support::program_path("daq_analyze"), run_file}};
  report.trace = false;
  const Output run = testing_support::run(report);
  EXPECT_EQ(run.status, 2);
  // The report has no file name of its own, so its message names "the report".
  EXPECT_EQ(run.err, "daq_analyze: cannot write the report (No space left on device)\n");
}

}  // namespace
