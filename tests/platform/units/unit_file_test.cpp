// The unit file: what a good file sets up, and the one stderr line and the
// failed open that every kind of bad file gives.
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "units_fixture.h"

namespace {

using UnitFile = Units;

// Ties each library to three things: the prefix of its stderr lines, the variable that names its
// unit file, and two of its entry points. One table of bad files can then drive either library
// through the same loop.
struct Library {
  const char* name;  // start of its stderr lines
  const char* env;
  // Takes no arguments. In these tests it returns 0 for a good or absent file and -60 for any file
  // it refuses.
  int32_t (*open)();
  // Called after a failed open: a result of -24 shows the library was left closed, not half set
  // up.
  int32_t (*din)(int32_t);
};
const Library kQai8{"qai8_2k", "QAI8_UNITS", Qai8_OpenDriver, Qai8_Get_Din};
const Library kQao4{"qao4_2k", "QAO4_UNITS", Qao4_OpenDriver, Qao4_Get_Din};

// One refused file: which library reads it, the whole file text, and the tail of the single stderr
// line it must give.
struct BadFile {
  const Library* lib;
  const char* text;
  // The number counts lines of text from 1 and names where the problem lies. For example,
  // "[clock]\nfrozen = 1\n" gives 2 because 'frozen' is on the second line. A missing key points
  // at its table header instead, as "[[unit]]\nfirmware = ..." gives "1: 'rotsw' is missing".
  const char* problem;  // "<line>: <problem>" after the path
};

// The cases go beyond bad values. A key read by the wrong library is refused with that library's
// own key list, as 'speed' is for qao4_2k. An integer written past double precision,
// 9007199254740993, still gets the range message. The depth limit counts tables, dotted keys,
// arrays and inline tables as one sum.
const BadFile kBadFiles[] = {
    {&kQai8, "[libary]\nversion = \"1\"\n", "1: unknown key 'libary' (did you mean 'library'?)"},
    {&kQai8, "[library]\nversion = 1.5\n", "2: 'version' must be a string"},
    {&kQai8, "[library]\nnoise_seed = -1\n", "2: 'noise_seed' is out of range (0 to 9223372036854775807)"},
    {&kQai8, "[clock]\nfrozen = 1\n", "2: 'frozen' must be true or false"},
    {&kQai8, "[clock]\nstep_ms = 10\n", "2: 'step_ms' needs 'frozen = true'"},
    {&kQai8, "[clock]\nfrozen = true\nstep_ms = -1\n", "3: 'step_ms' is out of range (0 to 1e+09)"},
    {&kQai8, "[unit]\nrotsw = 0\n", "1: 'unit' must be written as [[unit]]"},
    {&kQai8, "[[unit]]\nfirmware = \"1.0\"\n", "1: 'rotsw' is missing"},
    {&kQai8, "[[unit]]\nrotsw = 16\n", "2: 'rotsw' is out of range (0 to 15)"},
    {&kQai8, "[[unit]]\nrotsw = -1\n", "2: 'rotsw' is out of range (0 to 15)"},
    {&kQai8, "[[unit]]\nrotsw = 0\ndcc = 5\n",
     "3: unknown key 'dcc' (keys here: rotsw, firmware, din, dout, code, speed, average, input, fault)"},
    {&kQai8, "[[unit]]\nrotsw = 0\n\"d\\ncc\" = 5\n",
     "3: unknown key 'd\\ncc' (keys here: rotsw, firmware, din, dout, code, speed, average, input, fault)"},
    {&kQai8, "[[unit]]\nrotsw = 0\ndin = \"on\"\n", "3: 'din' must be an integer"},
    {&kQai8, "[[unit]]\nrotsw = 0\ndin = 0x2\n", "3: 'din' is out of range (0 to 1)"},
    {&kQai8, "[[unit]]\nrotsw = 0\ncode = 2\n", "3: 'code' is out of range (0 to 1)"},
    {&kQai8, "[[unit]]\nrotsw = 0\nspeed = 10\n", "3: 'speed' is out of range (0 to 9)"},
    {&kQai8, "[[unit]]\nrotsw = 0\naverage = 0\n", "3: 'average' is out of range (1 to 256)"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.output]]\nch = 0\ncode = 0\n",
     "3: unknown key 'output' (keys here: rotsw, firmware, din, dout, code, speed, average, input, fault)"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.input]]\ndc = 1.0\n", "3: 'ch' is missing"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.input]]\nch = 8\n", "4: 'ch' is out of range (0 to 7)"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.input]]\nch = 2\n[[unit.input]]\nch = 2\n", "6: input 2 is set twice"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.input]]\nch = 0\ndc = 20001\n", "5: 'dc' is out of range (-20000 to 20000)"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.input]]\nch = 0\ndc = \"1V\"\n", "5: 'dc' must be a number"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.input]]\nch = 0\nnoise = -1\n", "5: 'noise' is out of range (0 to 20000)"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.input]]\nch = 0\nsine = { amplitude = 100 }\n", "5: 'period_ms' is missing"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.input]]\nch = 0\nsine = { period_ms = 100 }\n", "5: 'amplitude' is missing"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.input]]\nch = 0\nsine = { amplitude = 1, period_ms = 0 }\n",
     "5: 'period_ms' is out of range (0.001 to 1e+09)"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.input]]\nch = 0\nsine = { amplitude = 1, period = 5 }\n",
     "5: unknown key 'period' (did you mean 'period_ms'?)"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.fault]]\ncode = -18\n", "3: 'call' is missing"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.fault]]\ncall = \"Get_AdValue\"\n", "3: 'code' is missing"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.fault]]\ncall = \"Get_DaValue\"\ncode = -18\n",
     "4: 'Get_DaValue' is not a call of a unit (Get_Firmver, Get_Din, Get_DoutMon, Set_Dout, "
     "Set_AdCode, Set_ScanSpeed, Set_MultiScan, Get_AdValue)"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.fault]]\ncall = \"OpenDriver\"\ncode = 1\n",
     "4: 'OpenDriver' is not a call of a unit (Get_Firmver, Get_Din, Get_DoutMon, Set_Dout, "
     "Set_AdCode, Set_ScanSpeed, Set_MultiScan, Get_AdValue)"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.fault]]\ncall = \"Get_Din\"\ncode = -1\nfrom = 0\n",
     "6: 'from' is out of range (1 to 9223372036854775807)"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.fault]]\ncall = \"Get_Din\"\ncode = 0x80000000\n",
     "5: 'code' is out of range (-2147483648 to 2147483647)"},
    {&kQai8, "[[fault]]\ncall = \"Get_Din\"\ncode = -1\n",
     "2: 'Get_Din' is not a call of the library (OpenDriver, CloseDriver, Get_Libver)"},
    {&kQai8, "[[fault]]\ncall = \"CloseDriver\"\ncode = -16\nwhen = 2\n",
     "4: unknown key 'when' (keys here: call, code, from, count)"},
    {&kQao4, "[[unit]]\nrotsw = 0\nspeed = 1\n",
     "3: unknown key 'speed' (keys here: rotsw, firmware, din, dout, code, output, fault)"},
    {&kQao4, "[[unit]]\nrotsw = 0\n[[unit.input]]\nch = 0\n",
     "3: unknown key 'input' (keys here: rotsw, firmware, din, dout, code, output, fault)"},
    {&kQao4, "[[unit]]\nrotsw = 0\n[[unit.output]]\nch = 4\ncode = 0\n", "4: 'ch' is out of range (0 to 3)"},
    {&kQao4, "[[unit]]\nrotsw = 0\n[[unit.output]]\nch = 0\n", "3: 'code' is missing"},
    {&kQao4, "[[unit]]\nrotsw = 0\n[[unit.output]]\nch = 0\ncode = 65536\n",
     "5: 'code' is out of range (-32768 to 65535)"},
    {&kQao4, "[[unit]]\nrotsw = 0\n[[unit.output]]\nch = 1\ncode = 1\n[[unit.output]]\nch = 1\ncode = 2\n",
     "7: output 1 is set twice"},
    {&kQao4, "[[unit]]\nrotsw = 0\n[[unit.fault]]\ncall = \"Get_AdValue\"\ncode = -18\n",
     "4: 'Get_AdValue' is not a call of a unit (Get_Firmver, Get_Din, Get_DoutMon, Set_Dout, "
     "Set_DaCode, Set_DaValue, Get_DaValue)"},
    {&kQai8, "[[unit]]\nrotsw = 0\nfirmwre = \"1.0\"\n", "3: unknown key 'firmwre' (did you mean 'firmware'?)"},
    // Numbers: the type before the conversion, the range before the double.
    {&kQai8, "[[unit]]\nrotsw = 22222222e22\n", "2: 'rotsw' must be an integer"},
    {&kQao4, "[[unit]]\nrotsw = 0\n[[unit.output]]\nch = 0\ncode = -1e300\n", "5: 'code' must be an integer"},
    {&kQai8, "[library]\nnoise_seed = 1.0\n", "2: 'noise_seed' must be an integer"},
    {&kQai8, "[[unit]]\nrotsw = 0\n[[unit.input]]\nch = 0\ndc = 9007199254740993\n",
     "5: 'dc' is out of range (-20000 to 20000)"},
    {&kQai8, "[clock]\nfrozen = true\nstart_ms = 9223372036854775807\n", "3: 'start_ms' is out of range (0 to 1e+12)"},
    // Nesting beyond any unit file, refused before the TOML reader sees it.
    {&kQai8, "x.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a = 1\n",
     "1: nested deeper than 16 levels (tables, dotted keys, arrays and inline tables together)"},
    {&kQao4, "[[unit]]\nrotsw = 0\n[[unit.output]]\nch = [[[[[[[[[[[[[[[0]]]]]]]]]]]]]]]\n",
     "4: nested deeper than 16 levels (tables, dotted keys, arrays and inline tables together)"},
};

// Each case writes its own file, bad0.toml, bad1.toml and so on, so the path inside the expected
// line tells the cases apart. The expected line has no space between the path's colon and the line
// number.
TEST_F(UnitFile, EveryBadFileFailsTheOpenWithOneLineNamingFileLineAndProblem) {
  int n = 0;
  for (const BadFile& bad : kBadFiles) {
    // The counter advances even when an earlier case fails, so file names never repeat within one
    // run.
    const std::string path = Write("bad" + std::to_string(n++) + ".toml", bad.text);
    setenv(bad.lib->env, path.c_str(), 1);
    testing::internal::CaptureStderr();
    const int32_t ret = bad.lib->open();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ret, -60) << bad.text;
    EXPECT_EQ(err, std::string(bad.lib->name) + ": " + path + ":" + bad.problem + "\n") << bad.text;
    // A call made while the library is closed gives -24, so this proves the failed open did not
    // leave the library open.
    EXPECT_EQ(bad.lib->din(0), -24) << "library left open by: " << bad.text;
    // Clears the variable so that the next case, which may use the other library, does not pick up
    // this file.
    unsetenv(bad.lib->env);
  }
}

// A named pipe, a device or a directory is refused at once, without reading
// from it (a pipe with no writer would block, a directory is no empty bus).
TEST_F(UnitFile, FileThatIsNoTomlOrNoRegularFileFailsTheOpenWithOneLine) {
  const std::string broken = Write("broken.toml", "[[unit]]\nrotsw = = 0\n");
  // The reader quotes what it saw, a line end included: still one line.
  const std::string cut = Write("cut.toml", "[clock]\nfrozen = t\n");
  // Never created, so the open fails with the system's "No such file or directory".
  const std::string missing = ::testing::TempDir() + "no-such-units.toml";
  // Write is used only to get a path in the scratch directory. The file is removed so that mkfifo,
  // which fails on an existing path, can put a named pipe there.
  const std::string fifo = Write("units.fifo", "");
  ASSERT_EQ(std::remove(fifo.c_str()), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The directory itself is passed as the unit file path and must be refused with "Is a
  // directory".
  const std::string dir = ::testing::TempDir();
  // Larger than any unit file: refused without being read whole. Nested
  // 50,000 levels deep: refused before the TOML reader recurses into it.
  const std::string large = Write("large.toml", std::string(1 << 20, '#') + "\n");
  std::string parts;
  for (int i = 0; i < 50000; ++i) parts += ".a";
  const std::string deep = Write("deep.toml", "x" + parts + " = 1\n");
  // Builds the whole expected line for files that cannot be read at all. These have no line
  // number, only the reason in parentheses.
  auto unreadable = [](const std::string& path, const char* reason) {
    return "qai8_2k: " + path + ": cannot read the unit file (" + reason + ")\n";
  };
  const struct {
    std::string path;
    std::string starts;  // the TOML reader's own problem text follows
  } cases[] = {
      {broken, "qai8_2k: " + broken + ":2: "},
      {cut, "qai8_2k: " + cut + ":2: "},
      {missing, unreadable(missing, "No such file or directory")},
      {dir, unreadable(dir, "Is a directory")},
      {fifo, unreadable(fifo, "Not a regular file")},
      {"/dev/zero", unreadable("/dev/zero", "Not a regular file")},
      {large, unreadable(large, "larger than 1048576 bytes")},
      {deep, "qai8_2k: " + deep +
                 ":1: nested deeper than 16 levels (tables, dotted keys, arrays and inline tables together)\n"},
  };
  for (const auto& c : cases) {
    UseQai8(c.path);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Qai8_OpenDriver(), -60) << c.path;
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind from position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(err.rfind(c.starts, 0), 0u) << err;
    // The first newline must be the last character. This holds even when the reader quotes text
    // that ends a line, as with "frozen = t".
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "not one line: " << err;
    // Every refused file leaves the library closed, as in the table-driven test.
    EXPECT_EQ(Qai8_Get_Din(0), -24);
  }
}

TEST_F(UnitFile, GoodFileSetsUpItsUnitsAndNothingElse) {
  UseQai8(Fixture("qai8_service.toml"));
  testing::internal::CaptureStderr();
  ASSERT_EQ(Qai8_OpenDriver(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The 50 passed to the calls below is this buffer's size.
  char text[50] = {};
  ASSERT_EQ(Qai8_Get_Libver(text, 50), 0);
  EXPECT_STREQ(text, "QAI8 sim 2.10");
  // Units 0 and 3 give their din, dout and firmware from the file. The rest are refused: -21 for a
  // number no unit has, -22 for a number two units share.
  const struct {
    int32_t rotsw;
    int32_t din, dout;     // or the failure code of both
    const char* firmware;  // nullptr: refused like din
  } units[] = {
      {0, 1, 0, "1.02"},       {3, 0, 1, "2.00b"},
      {1, -21, -21, nullptr},   // no such unit: unit 0 of the default is gone
      {9, -22, -22, nullptr},   // two units share the number
      {16, -21, -21, nullptr},  // no rotary switch has it
      {-1, -21, -21, nullptr},
  };
  for (const auto& u : units) {
    EXPECT_EQ(Qai8_Get_Din(u.rotsw), u.din) << "unit " << u.rotsw;
    EXPECT_EQ(Qai8_Get_DoutMon(u.rotsw), u.dout) << "unit " << u.rotsw;
    // Fills the buffer with 'x' so that a refused call can be seen to have written nothing at all,
    // not even a terminator.
    std::memset(text, 'x', sizeof text);
    if (u.firmware != nullptr) {
      EXPECT_EQ(Qai8_Get_Firmver(u.rotsw, text, 50), 0) << "unit " << u.rotsw;
      EXPECT_STREQ(text, u.firmware) << "unit " << u.rotsw;
    } else {
      // A refused unit gives Get_Firmver the same code as Get_Din.
      EXPECT_EQ(Qai8_Get_Firmver(u.rotsw, text, 50), u.din) << "unit " << u.rotsw;
      EXPECT_EQ(text[0], 'x') << "unit " << u.rotsw;
    }
  }
}

TEST_F(UnitFile, DocumentedExamplesOpen) {
  UseQai8(Fixture("example_qai8.toml"));
  UseQao4(Fixture("example_qao4.toml"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(Qai8_OpenDriver(), 0);
  EXPECT_EQ(Qao4_OpenDriver(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  int16_t codes[4] = {};
  EXPECT_EQ(Qai8_Get_AdValue(5, 1, codes), 0);
  // Compared as unsigned, because 0x8000 does not fit a positive int16_t.
  EXPECT_EQ(static_cast<uint16_t>(codes[0]), 0x8000);
  // Reads four codes into the same array, overwriting the value just read from qai8_2k.
  EXPECT_EQ(Qao4_Get_DaValue(1, 4, codes), 0);
  EXPECT_EQ(codes[0], 0x4000);
  EXPECT_EQ(codes[3], -1);
  // Uses the four codes just read; the unit at rotsw 2 refuses them with -51.
  EXPECT_EQ(Qao4_Set_DaValue(2, 4, codes), -51);
}

// A file with only a comment leaves the bus empty, so unit 0 is refused with -21. With no file at
// all, unit 0 answers, as the last test shows. The library version stays "1.00" here too.
TEST_F(UnitFile, FileWithoutUnitsIsABusWithNoUnit) {
  UseQao4(Write("empty.toml", "# nothing connected\n"));
  ASSERT_EQ(Qao4_OpenDriver(), 0);
  EXPECT_EQ(Qao4_Get_Din(0), -21);
  char text[50] = {};
  ASSERT_EQ(Qao4_Get_Libver(text, 50), 0);
  EXPECT_STREQ(text, "1.00");
}

TEST_F(UnitFile, OpenAfterCloseRereadsTheFileAndOpenWhileOpenKeepsIt) {
  const std::string a = Write("a.toml", "[library]\nversion = \"A\"\n[[unit]]\nrotsw = 1\n");
  const std::string b = Write("b.toml", "[library]\nversion = \"B\"\n[[unit]]\nrotsw = 2\n");
  char text[50] = {};
  UseQai8(a);
  ASSERT_EQ(Qai8_OpenDriver(), 0);
  ASSERT_EQ(Qai8_Set_Dout(1, 1), 0);
  UseQai8(b);
  // An open while open succeeds and ignores the new variable. The version stays "A" and the dout
  // set through file a survives.
  EXPECT_EQ(Qai8_OpenDriver(), 0);  // already open: nothing changes
  ASSERT_EQ(Qai8_Get_Libver(text, 50), 0);
  EXPECT_STREQ(text, "A");
  EXPECT_EQ(Qai8_Get_DoutMon(1), 1);

  ASSERT_EQ(Qai8_CloseDriver(), 0);
  ASSERT_EQ(Qai8_OpenDriver(), 0);
  ASSERT_EQ(Qai8_Get_Libver(text, 50), 0);
  EXPECT_STREQ(text, "B");
  // File b has only unit 2, so unit 1 from file a is gone.
  EXPECT_EQ(Qai8_Get_Din(1), -21);
  EXPECT_EQ(Qai8_Get_Din(2), 0);

  ASSERT_EQ(Qai8_CloseDriver(), 0);
  UseQai8(a);
  ASSERT_EQ(Qai8_OpenDriver(), 0);
  // The dout of 1 set before the close is not kept: each open rebuilds the units from the file.
  EXPECT_EQ(Qai8_Get_DoutMon(1), 0) << "a reopen starts from the file again";

  // A bad file after a good one: the open fails and the library stays closed.
  ASSERT_EQ(Qai8_CloseDriver(), 0);
  // 99 is outside 0 to 15, so the open fails.
  UseQai8(Write("c.toml", "[[unit]]\nrotsw = 99\n"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(Qai8_OpenDriver(), -60);
  // Only the capture has to end here; the text of this message is checked in the table-driven
  // test.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Qai8_Get_Libver(text, 50), -24);
}

TEST_F(UnitFile, NoFileOrAnEmptyVariableGivesUnitZero) {
  // The first pass leaves both variables as the fixture set them; the second sets them to an empty
  // string. Both must give the same default bus of a single unit 0.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    if (value != nullptr) {
      setenv("QAI8_UNITS", value, 1);
      setenv("QAO4_UNITS", value, 1);
    }
    ASSERT_EQ(Qai8_OpenDriver(), 0);
    ASSERT_EQ(Qao4_OpenDriver(), 0);
    char text[50] = {};
    ASSERT_EQ(Qai8_Get_Libver(text, 50), 0);
    EXPECT_STREQ(text, "1.00");
    ASSERT_EQ(Qai8_Get_Firmver(0, text, 50), 0);
    EXPECT_STREQ(text, "1.02");
    ASSERT_EQ(Qao4_Get_Firmver(0, text, 50), 0);
    EXPECT_STREQ(text, "1.01");
    EXPECT_EQ(Qai8_Get_Din(0), 1);
    EXPECT_EQ(Qao4_Get_Din(0), 0);
    EXPECT_EQ(Qai8_Get_Din(1), -21);
    EXPECT_EQ(Qao4_Get_Din(1), -21);
    // The next pass expects both opens to read the variables anew. An open while already open
    // would keep this pass's setup, as the reopen test shows.
    Reset();
  }
}

}  // namespace
