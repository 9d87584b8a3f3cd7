// The bench file reader: good files give the bench they describe, every bad
// one gives exactly one "<file>:<line>: <problem>" and no bench.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "bench.h"
#include "bench_fixture.h"
#include "config_file.h"

namespace {

using regio_test::write_file;

// One row of the bad-file table: name labels both the test file and any failure message, text is
// the whole TOML file written as it stands, line is the 1-based line the error must name, and
// problem is the exact text expected after "<path>:<line>: ".
struct BadFile {
  const char* name;
  const char* text;
  int line;
  const char* problem;
};

// clang-format off
const BadFile kBadFiles[] = {
  { "unknown_top_key", "[driver]\nopen = 1\n[drivers]\n", 3, "unknown key 'drivers' (did you mean 'driver'?)" },
  { "unknown_driver_key", "[driver]\nopen = 1\nstart = 2\n", 3, "unknown key 'start' (keys here: open, close, access_ns)" },
  { "unknown_clock_key", "[clock]\nstart_us = 1\n", 2, "unknown key 'start_us' (did you mean 'start_ms'?)" },
  { "unknown_board_key", "[[board]]\nslot = 0\nmodel = \"VX-424\"\nswich = 3\n", 4, "unknown key 'swich' (did you mean 'switch'?)" },
  { "unknown_read_key", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.read]]\noffset = 5\nvalue = 1\nonce = 1\n", 7, "unknown key 'once' (keys here: offset, value, values, set, clear, after)" },
  { "unknown_model", "[[board]]\nslot = 1\nmodel = \"VX-999\"\n", 3, "unknown model 'VX-999' (models: VX-410, VX-412, VX-414, VX-416, VX-418, VX-420, VX-422, VX-422B, VX-424, VX-424B, VX-426, VX-428, HM-230-8MW, HM-230-16MW, HM-232, HM-234, HM-236, DX-510)" },
  { "model_in_lower_case", "[[board]]\nslot = 1\nmodel = \"vx-424\"\n", 3, "unknown model 'vx-424' (models: VX-410, VX-412, VX-414, VX-416, VX-418, VX-420, VX-422, VX-422B, VX-424, VX-424B, VX-426, VX-428, HM-230-8MW, HM-230-16MW, HM-232, HM-234, HM-236, DX-510)" },
  { "model_with_line_end", "[[board]]\nslot = 1\nmodel = \"VX-\\n424\"\n", 3, "unknown model 'VX-\\n424' (models: VX-410, VX-412, VX-414, VX-416, VX-418, VX-420, VX-422, VX-422B, VX-424, VX-424B, VX-426, VX-428, HM-230-8MW, HM-230-16MW, HM-232, HM-234, HM-236, DX-510)" },
  { "key_with_control_character", "[driver]\n\"op\\u0001en\" = 1\n", 2, "unknown key 'op\\x01en' (did you mean 'open'?)" },
  { "model_not_a_string", "[[board]]\nslot = 1\nmodel = 424\n", 3, "'model' must be a string" },
  { "slot_too_high", "[[board]]\nslot = 8\nmodel = \"VX-424\"\n", 2, "'slot' is out of range (0 to 7)" },
  { "slot_negative", "[[board]]\nslot = -1\nmodel = \"VX-424\"\n", 2, "'slot' is out of range (0 to 7)" },
  { "slot_not_integer", "[[board]]\nslot = \"0\"\nmodel = \"VX-424\"\n", 2, "'slot' must be an integer" },
  { "slot_twice", "[[board]]\nslot = 2\nmodel = \"VX-424\"\n\n[[board]]\nslot = 0x2\nmodel = \"VX-412\"\n", 6, "slot 2 is used twice" },
  { "slot_missing", "[[board]]\nmodel = \"VX-424\"\n", 1, "[[board]] needs 'slot'" },
  { "model_missing", "# a board\n[[board]]\nslot = 3\n", 2, "[[board]] needs 'model'" },
  { "byte_switch_too_wide", "[[board]]\nslot = 0\nmodel = \"VX-424\"\nswitch = 0x100\n", 4, "'switch' is out of range (0 to 255)" },
  { "word_switch_too_wide", "[[board]]\nslot = 0\nmodel = \"VX-418\"\nswitch = 0x10000\n", 4, "'switch' is out of range (0 to 65535)" },
  { "switch_on_model_without", "[[board]]\nslot = 0\nmodel = \"VX-412\"\nswitch = 1\n", 4, "the VX-412 has no board number switch" },
  { "board_id_too_wide", "[[board]]\nslot = 0\nmodel = \"HM-236\"\nboard_id = 0x113\n", 4, "'board_id' is out of range (0 to 255)" },
  { "expansions_not_vx428", "[[board]]\nslot = 0\nmodel = \"HM-236\"\nexpansions = 2\n", 4, "'expansions' is for the VX-428 only" },
  { "expansions_zero", "[[board]]\nslot = 0\nmodel = \"VX-428\"\nexpansions = 0\n", 4, "'expansions' is out of range (1 to 8)" },
  { "expansions_nine", "[[board]]\nslot = 0\nmodel = \"VX-428\"\nexpansions = 9\n", 4, "'expansions' is out of range (1 to 8)" },
  { "start_too_big", "[[board]]\nslot = 0\nmodel = \"VX-424\"\nstart = 0x80000000\n", 4, "'start' is out of range (-2147483648 to 2147483647)" },
  { "open_not_integer", "[driver]\nopen = 1.5\n", 2, "'open' must be an integer" },
  { "start_ms_too_big", "[clock]\nstart_ms = 0x100000000\n", 2, "'start_ms' is out of range (0 to 4294967295)" },
  { "start_ms_negative", "[clock]\nstart_ms = -1\n", 2, "'start_ms' is out of range (0 to 4294967295)" },
  { "driver_not_table", "driver = 3\n", 1, "'driver' must be a table [driver]" },
  { "board_not_array", "[board]\nslot = 0\n", 1, "'board' must be written as [[board]]" },
  { "read_offset_missing", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.read]]\nvalue = 1\n", 4, "[[board.read]] needs 'offset'" },
  { "read_offset_too_big", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.read]]\noffset = 0x100\nvalue = 1\n", 5, "'offset' is out of range (0 to 255)" },
  { "read_value_missing", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.read]]\noffset = 5\n", 4, "[[board.read]] needs 'value', 'values', 'set' or 'clear'" },
  { "read_value_and_values", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.read]]\noffset = 5\nvalue = 1\nvalues = [1, 2]\n", 7, "only one of 'value', 'values' and 'set'/'clear'" },
  { "read_values_empty", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.read]]\noffset = 5\nvalues = []\n", 6, "'values' is empty" },
  { "read_byte_value_too_wide", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.read]]\noffset = 5\nvalue = 0x100\n", 6, "'value' is out of range (0 to 255)" },
  { "read_word_value_in_list_too_wide", "[[board]]\nslot = 0\nmodel = \"VX-426\"\n[[board.read]]\noffset = 0x0a\nvalues = [0x83,\n  0x10000]\n", 7, "a value of 'values' is out of range (0 to 65535)" },
  { "read_values_not_integers", "[[board]]\nslot = 0\nmodel = \"VX-426\"\n[[board.read]]\noffset = 0x0a\nvalues = [1, \"2\"]\n", 6, "'values' must hold integers only" },
  { "read_after_negative", "[[board]]\nslot = 0\nmodel = \"VX-426\"\n[[board.read]]\noffset = 0x0a\nvalue = 1\nafter = -1\n", 7, "'after' is out of range (0 to 4294967295)" },
  { "data_unknown", "[[board]]\nslot = 0\nmodel = \"VX-424\"\ndata = \"ramp\"\n", 4, "unknown data 'ramp' (pattern, counting or inputs)" },
  { "data_not_string", "[[board]]\nslot = 0\nmodel = \"VX-424\"\ndata = 1\n", 4, "'data' must be a string" },
  { "inputs_with_counting", "[[board]]\nslot = 0\nmodel = \"VX-424\"\ndata = \"counting\"\n[[board.input]]\nch = 0\n", 5, "[[board.input]] with data = 'counting'" },
  { "input_ch_missing", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.input]]\ndc = 1.0\n", 4, "[[board.input]] needs 'ch'" },
  { "input_ch_too_big", "[[board]]\nslot = 0\nmodel = \"VX-428\"\n[[board.input]]\nch = 1024\n", 5, "'ch' is out of range (0 to 1023)" },
  { "input_twice", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.input]]\nch = 3\n[[board.input]]\nch = 3\n", 7, "input 3 is set twice" },
  { "input_unknown_key", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.input]]\nch = 3\ndcc = 1\n", 6, "unknown key 'dcc' (did you mean 'dc'?)" },
  { "input_dc_too_big", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.input]]\nch = 3\ndc = 20001\n", 6, "'dc' is out of range (-20000 to 20000)" },
  { "input_noise_negative", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.input]]\nch = 3\nnoise = -1\n", 6, "'noise' is out of range (0 to 20000)" },
  { "input_sine_without_period", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.input]]\nch = 3\nsine = { amplitude = 5 }\n", 6, "'sine' needs 'period_ms'" },
  { "read_set_with_value", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.read]]\noffset = 5\nvalue = 1\nset = 2\n", 7, "only one of 'value', 'values' and 'set'/'clear'" },
  { "read_set_and_clear_overlap", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.read]]\noffset = 5\nset = 0x21\nclear = 0x01\n", 4, "a bit both in 'set' and in 'clear'" },
  { "read_set_too_wide", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.read]]\noffset = 5\nset = 0x100\n", 6, "'set' is out of range (0 to 255)" },
  { "clock_ppm_too_slow", "[[board]]\nslot = 0\nmodel = \"VX-424\"\nclock_ppm = -1000000\n", 4, "'clock_ppm' is out of range (-999999 to 1000000)" },
  { "dead_clock_unknown", "[[board]]\nslot = 0\nmodel = \"VX-424\"\ndead_clock = \"first\"\n", 4, "'dead_clock' is \"base\", \"second\" or \"both\"" },
  { "fifo_unknown", "[[board]]\nslot = 0\nmodel = \"VX-424\"\nfifo = \"leaky\"\n", 4, "'fifo' is \"never_full\", \"never_below_half\" or \"never_empty\"" },
  { "fifo_samples_one", "[[board]]\nslot = 0\nmodel = \"VX-424\"\nfifo_samples = 1\n", 4, "'fifo_samples' is out of range (2 to 16777216)" },
  { "memory_count_on_a_vx_board", "[[board]]\nslot = 0\nmodel = \"VX-426\"\nmemory_count = 9\n", 4, "the VX-426 has no memory count register" },
  { "interrupt_at_zero", "[clock]\ninterrupt_ms = 0\n", 2, "'interrupt_ms' is out of range (1 to 1000000000000)" },
  // Numbers: the type before the conversion, the range before the double.
  { "slot_float_beyond_int64", "[[board]]\nslot = 22222222e22\nmodel = \"VX-424\"\n", 2, "'slot' must be an integer" },
  { "slot_float_in_range", "[[board]]\nslot = 1.0\nmodel = \"VX-424\"\n", 2, "'slot' must be an integer" },
  { "switch_inf", "[[board]]\nslot = 0\nmodel = \"VX-424\"\nswitch = inf\n", 4, "'switch' must be an integer" },
  { "input_dc_beyond_2_53", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.input]]\nch = 0\ndc = 9007199254740993\n", 6, "'dc' is out of range (-20000 to 20000)" },
  { "input_dc_int64_min", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.input]]\nch = 0\ndc = -9223372036854775808\n", 6, "'dc' is out of range (-20000 to 20000)" },
  { "input_noise_nan", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.input]]\nch = 0\nnoise = nan\n", 6, "'noise' is out of range (0 to 20000)" },
  { "input_sine_period_cut_short", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.input]]\nch = 0\nsine = { amplitude = 1, period = 5 }\n", 6, "unknown key 'period' (did you mean 'period_ms'?)" },
  // Nesting beyond any bench, refused before the TOML reader recurses into it.
  { "dotted_key_17_deep", "[[board]]\nslot = 0\nx.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a = 1\n", 3, "nested deeper than 16 levels (tables, dotted keys, arrays and inline tables together)" },
  { "header_17_deep", "# deep\n[a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a]\n", 2, "nested deeper than 16 levels (tables, dotted keys, arrays and inline tables together)" },
  { "header_and_key_17_deep", "[a.a.a.a.a.a.a.a]\nb.b.b.b.b.b.b.b.b = 1\n", 2, "nested deeper than 16 levels (tables, dotted keys, arrays and inline tables together)" },
  { "arrays_17_deep", "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.read]]\noffset = 5\nvalues = [\n[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]\n", 7, "nested deeper than 16 levels (tables, dotted keys, arrays and inline tables together)" },
  { "inline_tables_17_deep", "a = {b={c={d={e={f={g={h={i={j={k={l={m={n={o={p={q=1}}}}}}}}}}}}}}}}\n", 1, "nested deeper than 16 levels (tables, dotted keys, arrays and inline tables together)" },
  { "read_same_offset_twice", "[[board]]\nslot = 0\nmodel = \"VX-426\"\n[[board.read]]\noffset = 0x0a\nvalue = 1\n[[board.read]]\noffset = 10\nvalue = 2\n", 7, "a second [[board.read]] of the same offset" },
};
// clang-format on

TEST(BenchFile, BadFilesNameFileLineAndProblem) {
  // Every row runs inside this one test, and ADD_FAILURE and EXPECT_EQ do not stop the loop, so
  // each failing row is reported by its name and the rows after it still run.
  for (const BadFile& bad : kBadFiles) {
    // The "bad_" prefix plus the row name gives each row its own file; the path returned here is
    // the one the message must begin with, so the expected text is built from it rather than from
    // the name.
    const std::string path = write_file(std::string("bad_") + bad.name + ".toml", bad.text);
    try {
      // The returned bench is thrown away; getting past this call at all means the reader returned
      // normally on a file it should have refused.
      regio::read_bench_file(path);
      ADD_FAILURE() << bad.name << ": accepted";
    } catch (const config::Error& e) {
      // The whole message is compared, not a prefix, so a wrong line number, extra words or a
      // second line all fail; slot_too_high, for example, must give exactly "<path>:2: 'slot' is
      // out of range (0 to 7)".
      EXPECT_EQ(e.what(), path + ":" + std::to_string(bad.line) + ": " + bad.problem) << bad.name;
    }
  }
}

// The TOML reader's own text follows the line; it stays on that line even
// where the reader quotes a line end ("saw 't<line end>'").
TEST(BenchFile, SyntaxErrorNamesItsLine) {
  // These cases check only where the message starts and that it is one line, since the words after
  // the prefix come from the TOML reader and are not pinned down here.
  const struct {
    const char* name;
    const char* text;
    int line;
  } cases[] = {
      {"bad_syntax", "[driver]\nopen = 1\nclose = = 2\n", 3},
      {"bad_boolean", "[driver]\nopen = t\n", 2},
      {"bad_control_character", "[driver]\nopen = 1\x7f\n", 2},
  };
  // Each name already begins with "bad_", so the file name is the name plus ".toml" with no prefix
  // added.
  for (const auto& c : cases) {
    const std::string path = write_file(std::string(c.name) + ".toml", c.text);
    try {
      regio::read_bench_file(path);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const config::Error& e) {
      const std::string text = e.what();
      // rfind starting at position 0 can only match at position 0, so this is a starts-with check:
      // it gives 0 when the text begins with "<path>:<line>: " and npos otherwise.
      EXPECT_EQ(text.rfind(path + ":" + std::to_string(c.line) + ": ", 0), 0u) << text;
      // Neither LF nor CR may appear anywhere in the text, so where the reader echoes the
      // character it choked on, that character has to be shown escaped rather than printed.
      EXPECT_EQ(text.find_first_of("\n\r"), std::string::npos) << c.name << ": " << text;
    }
  }
}

// Reads the checked-in everything.toml from the REGIO_TEST_BENCHES directory and checks the fields
// it sets, together with the defaults left on slots and fields the file does not mention.
TEST(BenchFile, FullFileGivesItsBench) {
  const regio::BenchSetup b = regio::read_bench_file(std::string(REGIO_TEST_BENCHES) + "/everything.toml");
  EXPECT_EQ(b.open_result, 0);
  EXPECT_EQ(b.close_result, 5);
  // 0xFFFFFC00 is 4294966272, which is 1024 below the top of the 0 to 4294967295 range the
  // bad-file table gives for start_ms, so a value near the top must read without wrapping.
  EXPECT_EQ(b.start_ms, 0xFFFFFC00u);
  ASSERT_NE(b.slots[0].model, nullptr);
  EXPECT_EQ(b.slots[0].model->name, "VX-424");
  EXPECT_EQ(b.slots[0].switch_value, 0x03);
  // A slot the file leaves out keeps a null model; the slots are indexed by slot number, not
  // packed, so slot 2 stays at index 2 even with slot 1 empty.
  EXPECT_EQ(b.slots[1].model, nullptr);
  ASSERT_NE(b.slots[2].model, nullptr);
  EXPECT_EQ(b.slots[2].model->name, "VX-428");
  EXPECT_EQ(b.slots[2].expansions, 3);
  EXPECT_EQ(b.slots[2].start_result, 7);
  EXPECT_EQ(b.slots[2].stop_result, 9);
  ASSERT_NE(b.slots[5].model, nullptr);
  EXPECT_EQ(b.slots[5].model->name, "HM-230-16MW");
  EXPECT_TRUE(b.slots[5].id_fault);
  EXPECT_EQ(b.slots[5].board_id, 0x12);
  EXPECT_TRUE(b.slots[5].memory_count_fault);
  EXPECT_EQ(b.slots[5].memory_count, 0x10u);
  EXPECT_EQ(b.interrupt_ms, 90000u);
  EXPECT_EQ(b.slots[2].fifo_samples, 99u);
  EXPECT_EQ(b.slots[2].clock_ppm, -250);
  // kSecondClockDead is compared against what "second" gives; EveryFaultWordIsKnown expects that
  // word to give 0x02.
  EXPECT_EQ(b.slots[2].dead_clocks, regio::kSecondClockDead);
  EXPECT_EQ(b.slots[2].fifo.word, "never_below_half");
  // The word is kept as written next to the behaviour it maps to; never_below_half maps to
  // Stuck::AtHalf, the same mapping EveryFaultWordIsKnown checks.
  EXPECT_EQ(b.slots[2].fifo.stuck, regio::Stuck::AtHalf);
  ASSERT_EQ(b.slots[2].reads.size(), 1u);
  // This read is expected to report stuck bits, with set 0x20 and clear 0x08 sharing no bit,
  // unlike the 0x21 and 0x01 pair that read_set_and_clear_overlap refuses.
  EXPECT_TRUE(b.slots[2].reads[0].stuck_bits());
  EXPECT_EQ(b.slots[2].reads[0].set_bits, 0x20);
  EXPECT_EQ(b.slots[2].reads[0].clear_bits, 0x08);
  // An empty fifo word, dead_clocks 0, fifo_samples 0 and no memory-count fault are what a board
  // gets when the file names no fault for it.
  EXPECT_EQ(b.slots[0].fifo.word, "") << "no fault unless the file names one";
  EXPECT_EQ(b.slots[0].dead_clocks, 0);
  EXPECT_EQ(b.slots[0].fifo_samples, 0u);
  EXPECT_FALSE(b.slots[0].memory_count_fault);
  ASSERT_EQ(b.slots[5].reads.size(), 2u);
  EXPECT_EQ(b.slots[5].reads[0].offset, 0x0A);
  // The first read of slot 5 is not forever and the second one is; a caller would tell them apart
  // by this flag, not by how many values each holds.
  EXPECT_FALSE(b.slots[5].reads[0].forever);
  // values holds uint16_t, so word-wide values like 0x1283 are kept whole, as the 0 to 65535 range
  // of read_word_value_in_list_too_wide allows.
  EXPECT_EQ(b.slots[5].reads[0].values, (std::vector<uint16_t>{0x1283, 0x0082}));
  EXPECT_EQ(b.slots[5].reads[0].after, 2u);
  EXPECT_TRUE(b.slots[5].reads[1].forever);
  EXPECT_EQ(b.slots[5].reads[1].values, (std::vector<uint16_t>{0x8000}));
  // data = inputs with three input entries; index 0 is expected at dc 0.0, so channels up to the
  // highest one named exist even when no [[board.input]] sets them.
  EXPECT_EQ(b.slots[0].data, regio::Data::Inputs);
  ASSERT_EQ(b.slots[0].inputs.size(), 3u);
  EXPECT_EQ(b.slots[0].inputs[0].dc_mv, 0.0) << "a channel no input sets";
  EXPECT_EQ(b.slots[0].inputs[2].dc_mv, 1000.0);
  EXPECT_EQ(b.slots[0].inputs[2].sine_mv, 500.0);
  EXPECT_EQ(b.slots[0].inputs[2].period_ms, 20.0);
  EXPECT_EQ(b.slots[0].inputs[2].phase_deg, 90.0);
  EXPECT_EQ(b.slots[0].inputs[2].noise_mv, 2.0);
  EXPECT_EQ(b.slots[0].inputs[1].dc_mv, -2500.0);
  EXPECT_EQ(b.slots[2].data, regio::Data::Counting);
  EXPECT_EQ(b.slots[5].data, regio::Data::Pattern);
  ASSERT_NE(b.slots[7].model, nullptr);
  EXPECT_EQ(b.slots[7].model->name, "DX-510");
  // 0xA5C3 is above 255, so the DX-510 switch is read wider than a byte, like the 0 to 65535 range
  // word_switch_too_wide gives for the VX-418.
  EXPECT_EQ(b.slots[7].switch_value, 0xA5C3);
}

// Strings and comments do not count towards the depth, nor do floats' dots;
// the deepest real bench is read.
TEST(BenchFile, NestingWithinTheLimitIsRead) {
  const char* text =
      "# a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r [[[[[[[[[[[[[[[[[[\n"
      "[[board]]\n"
      "slot = 0\n"
      "model = \"VX-424\" # {{{{{{{{{{{{{{{{{{{{{{{{{{{{{\n"
      "[[board.input]]\n"
      "ch = 1\n"
      "dc = 1.5\n"
      "sine.amplitude = 2.5\n"
      "sine.period_ms = 10.25\n"
      "[[board.read]]\n"
      "offset = 5\n"
      "values = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20]\n"
      "[clock.a.b.c.d.e.f.g.h.i.j]\n"
      "\"x.y.z.[[[[[[[[[[[[[[[[[[[\" = [[[1]]]\n"
      "v = \"\"\"\n"
      "[[[[[[[[[[[[[[[[[[[[[[[[[[[[\n"
      "\"\"\"\n";
  // This file must fail, and the check below expects it to fail on the unknown key under [clock],
  // which shows the depth check let every earlier line through.
  try {
    regio::read_bench_file(write_file("within.toml", text));
    ADD_FAILURE() << "accepted";
  } catch (const config::Error& e) {
    // Read past the depth check; the reader stops at the unknown key.
    EXPECT_NE(std::string(e.what()).find(":13: unknown key 'a'"), std::string::npos) << e.what();
  }
  const regio::BenchSetup b = regio::read_bench_file(write_file(
      "within_ok.toml",
      "[[board]]\nslot = 0\nmodel = \"VX-424\"\n[[board.input]]\nch = 1\nsine.amplitude = 2.5\nsine.period_ms = 10.25\n"));
  // ch = 1 is expected to give two inputs, 0 and 1, the channel 0 entry existing unset as in the
  // full file.
  ASSERT_EQ(b.slots[0].inputs.size(), 2u);
  EXPECT_EQ(b.slots[0].inputs[1].sine_mv, 2.5);
  // 2.5 and 10.25 are exact in binary, so EXPECT_EQ on doubles compares them without rounding
  // doubt.
  EXPECT_EQ(b.slots[0].inputs[1].period_ms, 10.25);
}

// The file that crashed the reader: dotted keys 50,000 levels deep, and the
// same as table headers and arrays; and a file too large for any bench,
// refused without reading it whole.
TEST(BenchFile, DeepOrLargeFilesAreRefusedWithOneLine) {
  // 50,000 ".a" parts, far past the 16-level limit, so a reader that recursed once per level would
  // go very deep before failing.
  std::string parts;
  for (int i = 0; i < 50000; ++i) parts += ".a";
  const std::string deep_key = "x" + parts + " = 1\n";
  const std::string deep_header = "[x" + parts + "]\n";
  const std::string deep_array = "a = " + std::string(50000, '[') + std::string(50000, ']') + "\n";
  for (const std::string& text : {deep_key, deep_header, deep_array}) {
    // Every case writes the same file name, so each case replaces the file before reading it.
    const std::string path = write_file("deep.toml", text);
    try {
      regio::read_bench_file(path);
      ADD_FAILURE() << "accepted";
    } catch (const config::Error& e) {
      EXPECT_EQ(e.what(),
                path + ":1: nested deeper than 16 levels (tables, dotted keys, arrays and inline tables together)");
    }
  }
  // kMaxFileBytes + 1 newlines: the content is only blank lines, so size is the only thing wrong,
  // and the message carries no line number; the expected text puts the limit at 1048576 bytes.
  const std::string large = write_file("large.toml", std::string(config::kMaxFileBytes + 1, '\n'));
  try {
    regio::read_bench_file(large);
    ADD_FAILURE() << "accepted";
  } catch (const config::Error& e) {
    EXPECT_EQ(e.what(), large + ": cannot read the bench file (larger than 1048576 bytes)");
  }
  // A file of exactly kMaxFileBytes bytes is read, so the size limit includes its own value.
  EXPECT_NO_THROW(regio::read_bench_file(write_file("just_fits.toml", std::string(config::kMaxFileBytes, '\n'))));
}

TEST(BenchFile, EmptyFileIsAnEmptyBench) {
  // A file holding nothing but a comment reads into a bench, not an error.
  const regio::BenchSetup b = regio::read_bench_file(write_file("empty.toml", "# nothing\n"));
  // No slot has a model, and the driver results and start_ms are at 0, the defaults a bench takes
  // from an empty file.
  for (const regio::BoardSetup& slot : b.slots) EXPECT_EQ(slot.model, nullptr);
  EXPECT_EQ(b.open_result, 0);
  EXPECT_EQ(b.start_ms, 0u);
}

TEST(BenchFile, Vx428HasAllEightExpansionBoardsUnlessTold) {
  // The VX-428 made by the helper is expected to report 8 expansions, the top of the 1 to 8 range
  // that expansions_zero and expansions_nine check.
  const regio::BenchSetup b = regio::read_bench_file(write_file("vx428.toml", regio_test::one_board("VX-428")));
  EXPECT_EQ(b.slots[0].expansions, 8);
}

TEST(BenchFile, EveryModelNameIsKnown) {
  // The same eighteen names, in the same order, that the unknown_model message lists; each must
  // read back under its exact spelling, and model_in_lower_case shows the match is case-sensitive.
  for (const char* name :
       {"VX-410", "VX-412", "VX-414", "VX-416", "VX-418", "VX-420", "VX-422", "VX-422B", "VX-424", "VX-424B", "VX-426",
        "VX-428", "HM-230-8MW", "HM-230-16MW", "HM-232", "HM-234", "HM-236", "DX-510"}) {
    // Each name overwrites model.toml and reads it back at once, so only the current name is in
    // the file.
    const regio::BenchSetup b = regio::read_bench_file(write_file("model.toml", regio_test::one_board(name)));
    ASSERT_NE(b.slots[0].model, nullptr) << name;
    EXPECT_EQ(b.slots[0].model->name, name);
  }
}

// The fault words of the bench file, each read into what it does.
TEST(BenchFile, EveryFaultWordIsKnown) {
  // One fifo fault word with the free space it keeps and where it sticks; only never_full keeps a
  // sample free, and the two others keep none but stick at half or at the last sample.
  struct FifoWord {
    const char* word;
    uint32_t kept_free;
    regio::Stuck stuck;
  };
  for (const FifoWord& f :
       {FifoWord{"never_full", 1, regio::Stuck::None}, FifoWord{"never_below_half", 0, regio::Stuck::AtHalf},
        FifoWord{"never_empty", 0, regio::Stuck::AtLast}}) {
    const regio::BenchSetup b = regio::read_bench_file(
        write_file("fifo.toml", regio_test::one_board("VX-426", std::string("fifo = \"") + f.word + "\"\n")));
    EXPECT_EQ(b.slots[0].fifo.word, f.word);
    EXPECT_EQ(b.slots[0].fifo.kept_free, f.kept_free) << f.word;
    EXPECT_EQ(b.slots[0].fifo.stuck, f.stuck) << f.word;
  }
  // The dead-clock words are bits: base 0x01, second 0x02, and both 0x03, which is 0x01 | 0x02.
  for (const auto& [word, clocks] : {std::pair<const char*, int>{"base", 0x01}, {"second", 0x02}, {"both", 0x03}}) {
    const regio::BenchSetup b = regio::read_bench_file(
        write_file("clock.toml", regio_test::one_board("VX-426", std::string("dead_clock = \"") + word + "\"\n")));
    EXPECT_EQ(b.slots[0].dead_clocks, clocks) << word;
  }
}

// Through the driver: a bad bench fails Open_Driver with -1 and one line.
class BadBenchOpen : public regio_test::Bench {};

TEST_F(BadBenchOpen, FailsWithOneLineOnStderr) {
  ::testing::internal::CaptureStderr();
  // Open_Driver is expected to return -1 on a bench file it cannot read.
  EXPECT_EQ(open("[[board]]\nslot = 0\nmodel = \"VX-424\"\nstart = 1\nslot = 1\n"), -1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // TOML itself refuses the second 'slot'
  EXPECT_EQ(err.rfind("regio32: " + regio_test::scratch_dir() + "/FailsWithOneLineOnStderr.toml:5: ", 0), 0u) << err;
  // The first newline must be the last character, so the captured text is one line ending in '\n'.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  // Every entry of the fixture's table is expected to be -1 after the failed open.
  for (int32_t slot : table) EXPECT_EQ(slot, -1);
  int32_t base = 0;
  // Start_Driver returning 1 is taken here as the sign that the driver stayed closed after the
  // failed open.
  EXPECT_EQ(Start_Driver(0, 2, &base), 1) << "the driver must not be open";
}

TEST_F(BadBenchOpen, RangeErrorLine) {
  ::testing::internal::CaptureStderr();
  // Slot 9 is outside 0 to 7; the whole of stderr is compared, with the "regio32: " prefix and the
  // one trailing newline.
  EXPECT_EQ(open("[[board]]\nslot = 9\nmodel = \"VX-424\"\n"), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "regio32: " + regio_test::scratch_dir() + "/RangeErrorLine.toml:2: 'slot' is out of range (0 to 7)\n");
}

// Whatever is not a regular file is refused at once, without reading from
// it: a named pipe with no writer would block, /dev/zero never ends.
TEST_F(BadBenchOpen, NoRegularFileIsRefusedWithOneLine) {
  // A named pipe with no writer in the scratch directory; reading from it would block, so it is
  // refused before any read.
  const std::string fifo = regio_test::scratch_dir() + "/bench.fifo";
  // Mode 0600 lets only the owner read and write the pipe, and the test cannot go on if the pipe
  // cannot be made.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {regio_test::scratch_dir() + "/no-such-bench.toml", "No such file or directory"},
      {regio_test::scratch_dir(), "Is a directory"},
      {fifo, "Not a regular file"},
      {"/dev/zero", "Not a regular file"},
      {"/dev/null", "Not a regular file"},
  };
  for (const auto& c : cases) {
    // REGIO_BENCH names the bench file that Open_Driver reads; the final 1 replaces the path left
    // by the case before.
    setenv("REGIO_BENCH", c.path.c_str(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Open_Driver(table), -1) << c.path;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "regio32: " + c.path + ": cannot read the bench file (" + c.reason + ")\n");
    int32_t base = 0;
    // After each refused path the driver must still be closed, so one case cannot leave the driver
    // open for the next.
    EXPECT_EQ(Start_Driver(0, 2, &base), 1) << c.path << ": the driver must not be open";
  }
  // The pipe is removed once all cases have run.
  unlink(fifo.c_str());
}

}  // namespace
