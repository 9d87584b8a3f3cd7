// Standard output that cannot take the program's texts: every end path says
// so once on standard error and ends with status 2, whatever status the path
// has; the same run into a file that takes the texts keeps its own status
// and says nothing on standard error.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

using testing_support::program_path;
using testing_support::run;

struct EndPath {
  const char* program;
  std::vector<std::string> args;
  std::optional<std::string> bench;
  std::string keys;
  int written_status;  // with the texts written
};

// clang-format off
const EndPath kEndPaths[] = {
    {"vx424chk",  {},         std::nullopt,              "E",  0},    // the normal end
    {"vx424chk",  {"1", "2"}, std::nullopt,              "",   255},  // the usage line
    {"vx424chk",  {"5"},      std::nullopt,              "",   255},  // close-and-exit
    {"vx424chk",  {},         "[driver]\nopen = -3\n",   "",   255},  // Open_Driver fails
    {"vx416chk",  {},         "[[board]]\nslot = 0\nmodel = \"VX-416\"\n"
                              "[[board.read]]\noffset = 0x05\nvalue = 0x04\n", "", 1},  // a sampling error
    {"vx424diag", {},         std::nullopt,              "",   255},  // the board loop's end
    {"dx510diag", {},         std::nullopt,              "",   255},
};
// clang-format on

// The program with its standard output sent to `file` by the shell.
testing_support::Run run_into(const EndPath& p, const char* file) {
  std::string command = "exec '" + program_path(p.program) + "'";
  for (const std::string& a : p.args) command += " '" + a + "'";
  command += std::string(" > ") + file;
  return run({.program = "/bin/sh", .args = {"-c", command}, .bench = p.bench, .keys = p.keys, .trace = false});
}

TEST(OutputLost, EveryEndPathFailsWithOneLineOnStandardError) {
  if (testing_support::windows_programs()) GTEST_SKIP() << "a shell's redirection to /dev/full";
  for (const EndPath& p : kEndPaths) {
    const std::string what = p.program + (p.args.empty() ? "" : " " + p.args[0]);
    const auto written = run_into(p, "/dev/null");
    EXPECT_EQ(written.status, p.written_status) << what;
    EXPECT_EQ(written.err, "") << what;

    const auto lost = run_into(p, "/dev/full");
    EXPECT_EQ(lost.status, 2) << what;
    EXPECT_EQ(lost.err, std::string(p.program) + ": the output could not be written to standard output\n") << what;
  }
}

}  // namespace
