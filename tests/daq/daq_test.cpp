// The daq script itself, started as a user would start it: from another
// folder, with relative paths, without arguments, with an unknown program,
// without root and under sudo.
//
// Runs that get past the checks use a copy of the script in a small tree of
// its own (a CMake project whose programs are the real hm230diag and a
// script that tells where it runs and what it got), so that they stay quick
// and never build the suite. dpkg-query and apt-get are stand-ins on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_list.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Launch;
using testing_support::run;

constexpr uid_t kNobody = 65534;

const char* const kUsage =
    "usage: ./daq run PROGRAM [ARGS...]   build what is stale and run one program on the simulated bench\n"
    "       ./daq check [OPTIONS] PROGRAM|all\n"
    "                                     run a self-test or dx510diag, or for all each board's own\n"
    "                                     program, and give a verdict: exit 0 when every check is\n"
    "                                     normal, 1 when one is abnormal, 2 when boards could not be\n"
    "                                     checked, 130 when stopped by Ctrl-C (./daq check --help)\n"
    "       ./daq view [OPTIONS] PROGRAM [board_no]\n"
    "                                     run a sampling check and show its adjustment mode as a table\n"
    "                                     per channel: latest code, volts, and min, max, mean, p-p, std\n"
    "                                     dev and noise bits over recent passes; against a reference\n"
    "                                     (--expect VOLTS): deviation in LSB, settling, offset and gain\n"
    "                                     (--window N, --range V|LO:HI, --code offset|twos, --rate HZ,\n"
    "                                     --tolerance LSB)\n"
    "       ./daq analyze [OPTIONS] FILE  statistics and noise of a saved sampling check run (FILE - is\n"
    "                                     stdin); sine figures; the counting check of a counting bench;\n"
    "                                     --csv OUT, --png OUT, --histogram OUT, --spectrum OUT\n"
    "                                     (--channels LIST, --size WxH, --range, --code, --counting,\n"
    "                                     --sine, --rate HZ, --bench FILE)\n"
    "       ./daq test                    build and run every test, plain and under the sanitizers,\n"
    "                                     and the Windows programs' tests under Wine\n"
    "       ./daq windows                 build the 32-bit Windows programs and the test PC's kit\n"
    "       ./daq record FILE PROGRAM [ARGS...]\n"
    "                                     run a console program on the bench, recording every driver\n"
    "                                     call into FILE (docs/recording.md)\n"
    "       ./daq replay FILE [PROGRAM [ARGS...]]\n"
    "                                     run the program again with every driver call answered from\n"
    "                                     the recording (the recorded program and arguments unless\n"
    "                                     given); exit 97 where it departs from it, 98 for a recording\n"
    "                                     that cannot be read\n"
    "       ./daq replay --dump [--numbers] [--times] FILE\n"
    "                                     the recording as lines of the trace's format\n"
    "       ./daq replay --compare [--bench BENCH] FILE\n"
    "                                     run the recorded program on the bench (BENCH, or REGIO_BENCH,\n"
    "                                     or its default bench) and list the first calls that the bench\n"
    "                                     answered otherwise\n"
    "       ./daq replay [--compare [--bench BENCH]] RUN_FOLDER\n"
    "                                     the same for every program of a run that ./daq check --record\n"
    "                                     kept: its transcript and verdict again, or per program the\n"
    "                                     first call that the bench answered otherwise\n"
    "\n"
    "programs:\n"
    "  sampling checks  vx424chk hm230chk vx412chk vx420chk vx416chk vx422chk vx414chk vx410chk vx428chk "
    "vx418chk vx426chk\n"
    "  self-tests       hm236diag vx420diag vx414diag vx424diag hm230diag vx412diag vx418diag vx424bdiag "
    "vx416diag hm232diag hm234diag vx410diag vx422diag\n"
    "  DX-510 check     dx510diag\n"
    "  unit panels      qai_panel qao_panel\n";

const char* const kPrograms =
    "vx424chk hm230chk vx412chk vx420chk vx416chk vx422chk vx414chk vx410chk vx428chk vx418chk vx426chk "
    "hm236diag vx420diag vx414diag vx424diag hm230diag vx412diag vx418diag vx424bdiag vx416diag hm232diag "
    "hm234diag vx410diag vx422diag dx510diag qai_panel qao_panel";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text, bool executable = false) {
  std::ofstream(path, std::ios::binary) << text;
  if (executable)
    fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
}

// The folders under a tree that a given user does not own.
std::vector<std::string> not_owned_by(const fs::path& top, uid_t uid) {
  std::vector<std::string> foreign;
  struct stat st {};
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    if (lstat(entry.path().c_str(), &st) == 0 && st.st_uid != uid) foreign.push_back(entry.path().string());
  }
  return foreign;
}

// The programs that `daq check` builds, from the list (the stand-in tree
// builds hm230diag as the real program).
std::string checked_programs_but_hm230diag() {
  std::string names;
  for (const testing_support::ListedProgram& p : testing_support::listed_programs({"selftest", "dx510"})) {
    if (p.name != "hm230diag") names += (names.empty() ? "" : " ") + p.name;
  }
  return names;
}

// A scratch setting: the user's folder, a tree with a copy of daq, and the
// package stand-ins. `missing` names the packages dpkg-query reports as not
// installed until apt-get installs them; apt-get's calls go to its log.
struct Setting {
  fs::path base, user, tree, stubs;

  explicit Setting(const std::string& name, const std::string& missing = "") {
    base = fs::path(testing_support::scratch_dir()) / name;
    user = base / "user";
    tree = base / "tree";
    stubs = base / "stubs";
    for (const auto& dir : {user, tree, stubs}) fs::create_directories(dir);
    // Other users (the sudo case) pass through to their tree.
    chmod(testing_support::scratch_dir().c_str(), 0755);

    fs::copy_file(DAQ_SCRIPT, tree / "daq");
    fs::create_directories(tree / "console");
    fs::copy_file(fs::path(DAQ_SCRIPT).parent_path() / "console/programs.txt", tree / "console/programs.txt");
    write_file(tree / "CMakePresets.json",
               R"({ "version": 6, "configurePresets": [ { "name": "default", "generator": "Ninja",
                    "binaryDir": "${sourceDir}/build/default" } ] })");
    write_file(tree / "tell.sh",
               "#!/bin/sh\n"
               "echo \"uid=$(id -u) cwd=$(pwd)\"\n"
               "for a in \"$@\"; do echo \"arg=$a\"; done\n"
               "for v in REGIO_BENCH REGIO_TRACE QAI8_UNITS QAO4_UNITS; do eval \"echo $v=\\$$v\"; done\n",
               true);
    write_file(tree / "CMakeLists.txt",
               "cmake_minimum_required(VERSION 3.25)\n"
               "project(daq_tree NONE)\n"
               "set(bin ${CMAKE_BINARY_DIR}/bin)\n"
               "add_custom_command(OUTPUT ${bin}/hm230diag\n"
               "  COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}\n"
               "  COMMAND ${CMAKE_COMMAND} -E create_symlink " +
                   testing_support::program_path("hm230diag") +
                   " ${bin}/hm230diag)\n"
                   "add_custom_target(hm230diag DEPENDS ${bin}/hm230diag)\n"
                   "foreach(program vx424chk qai_panel daq_check regio32_record regio32_replay regio_replay " +
                   checked_programs_but_hm230diag() +
                   ")\n"
                   "  add_custom_command(OUTPUT ${bin}/${program}\n"
                   "    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/tell.sh ${bin}/${program})\n"
                   "  add_custom_target(${program} DEPENDS ${bin}/${program})\n"
                   "endforeach()\n"
                   "file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/run/qai_panel)\n");

    write_file(stubs / "missing", missing);
    write_file(stubs / "apt.log", "");
    write_file(stubs / "dpkg-query",
               "#!/bin/sh\n"
               "# dpkg-query -W -f=${Status} PACKAGE\n"
               "echo \"$3\" >> " +
                   (stubs / "dpkg.log").string() +
                   "\n"
                   "for p in $(cat " +
                   (stubs / "missing").string() +
                   "); do [ \"$p\" = \"$3\" ] && exit 1; done\n"
                   "printf 'install ok installed'\n",
               true);
    write_file(stubs / "apt-get",
               "#!/bin/sh\n"
               "echo \"uid=$(id -u) $*\" >> " +
                   (stubs / "apt.log").string() +
                   "\n"
                   "[ \"$1\" = install ] && : > " +
                   (stubs / "missing").string() +
                   "\n"
                   "exit 0\n",
               true);
  }

  std::string path_env() const { return "PATH=" + stubs.string() + ":" + std::getenv("PATH"); }

  // daq run ... from the user's folder.
  Launch daq(std::vector<std::string> args, std::vector<std::string> env = {}) const {
    env.push_back(path_env());
    return Launch{.program = (tree / "daq").string(),
                  .args = std::move(args),
                  .trace = false,
                  .env = std::move(env),
                  .cwd = user.string()};
  }

  // The same, as the user nobody (when the test runs as root).
  Launch daq_as_nobody(std::vector<std::string> args) const {
    Launch launch = daq(std::move(args));
    if (geteuid() != 0) return launch;
    launch.args.insert(launch.args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", launch.program});
    launch.program = "/usr/bin/setpriv";
    return launch;
  }

  void give_to_nobody() const {
    for (const auto& dir : {base, user, tree}) {
      if (chown(dir.c_str(), kNobody, kNobody) != 0) FAIL() << "chown " << dir;
    }
    for (const auto& entry : fs::recursive_directory_iterator(tree)) {
      if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) FAIL() << "chown " << entry.path();
    }
  }
};

// The script in place: these fail before any package check or build.
struct Refusal {
  std::vector<std::string> args;
  std::string err;
};

TEST(Daq, RefusesWithUsageOrTheProgramList) {
  const std::string unknown = std::string("daq: unknown program 'nosuchprogram'; the programs: ") + kPrograms + "\n";
  const std::string all = std::string("daq: unknown program 'all'; the programs: ") + kPrograms + "\n";
  const Refusal cases[] = {
      {{}, kUsage},          {{"run"}, kUsage},   {{"frobnicate"}, kUsage}, {{"run", "nosuchprogram"}, unknown},
      {{"run", "all"}, all}, {{"check"}, kUsage},
  };
  for (const auto& c : cases) {
    const auto r =
        run(Launch{.program = DAQ_SCRIPT, .args = c.args, .trace = false, .cwd = testing_support::scratch_dir()});
    const std::string name = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(r.err, c.err) << name;
    EXPECT_EQ(r.out, "") << name;
  }
  const auto help = run(Launch{.program = DAQ_SCRIPT, .args = {"--help"}, .trace = false});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, kUsage);
  const auto run_help = run(Launch{.program = DAQ_SCRIPT, .args = {"run", "--help"}, .trace = false});
  EXPECT_EQ(run_help.status, 0);
  EXPECT_TRUE(run_help.out.starts_with("usage: ./daq run PROGRAM [ARGS...]\n")) << run_help.out;
  EXPECT_NE(run_help.out.find("\n  DX-510 check     dx510diag\n"), std::string::npos) << run_help.out;
}

TEST(Daq, RelativeBenchAndTraceFromTheUsersFolder) {
  const Setting s("bench");
  write_file(s.user / "mybench.toml", "[driver]\nopen = -3\n");
  const auto r = run(s.daq({"run", "hm230diag"}, {"REGIO_BENCH=mybench.toml", "REGIO_TRACE=run.trace"}));
  EXPECT_EQ(r.out,
            "HM-230/VX-426 動作確認プログラムV1.5\n"
            "HMボードメモリカウント対応版\n"
            "HM-230-8MW/16MW両バージョン対応版\n"
            "Open_Driverでエラー(-3)が発生しました。\n");
  EXPECT_EQ(r.status, 255) << r.err;
  EXPECT_EQ(read_file(s.user / "run.trace"), "Open_Driver() = -3\n");
}

TEST(Daq, ConsoleProgramRunsWhereTheUserStands) {
  const Setting s("console");
  const auto r = run(s.daq({"run", "vx424chk", "sub/file.txt", "1"}, {"REGIO_BENCH=b.toml"}));
  EXPECT_EQ(r.out, "uid=" + std::to_string(geteuid()) + " cwd=" + s.user.string() +
                       "\n"
                       "arg=sub/file.txt\n"
                       "arg=1\n"
                       "REGIO_BENCH=b.toml\nREGIO_TRACE=\nQAI8_UNITS=\nQAO4_UNITS=\n");
  EXPECT_EQ(r.status, 0) << r.err;
}

// daq check hands the user's arguments to daq_check as they are, which runs
// where the user stands. A build with work to do shows its progress; a run
// that builds nothing adds nothing to what daq_check writes.
TEST(Daq, CheckHandsItsArgumentsToDaqCheck) {
  const Setting s("check");
  const std::string head = "uid=" + std::to_string(geteuid()) + " cwd=" + s.user.string() + "\n";
  const std::string env = "REGIO_BENCH=b.toml\nREGIO_TRACE=\nQAI8_UNITS=\nQAO4_UNITS=\n";
  const auto one = run(s.daq({"check", "--junit", "r.xml", "dx510diag", "x"}, {"REGIO_BENCH=b.toml"}));
  EXPECT_EQ(one.out, head + "arg=--junit\narg=r.xml\narg=dx510diag\narg=x\n" + env);
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.err, "") << "the first run builds, and shows it";
  const auto all = run(s.daq({"check", "all"}, {"REGIO_BENCH=b.toml"}));
  EXPECT_EQ(all.out, head + "arg=all\n" + env);
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.err, "") << "no build tool's chatter";
  const auto help = run(s.daq({"check", "--help"}));
  EXPECT_EQ(help.out, head + "arg=--help\nREGIO_BENCH=\nREGIO_TRACE=\nQAI8_UNITS=\nQAO4_UNITS=\n");
}

// A run folder goes to daq_check as it is, to be replayed or compared; a
// bench for the comparison reaches it as REGIO_BENCH, made absolute.
TEST(Daq, ReplayOfARunFolderGoesToDaqCheck) {
  const Setting s("run folder");
  fs::create_directories(s.user / "records/2026-12-13_124500");
  const std::string head = "uid=" + std::to_string(geteuid()) + " cwd=" + s.user.string() + "\n";
  const auto replay = run(s.daq({"replay", "records/2026-12-13_124500"}));
  EXPECT_EQ(replay.out, head + "arg=--replay\narg=records/2026-12-13_124500\n" +
                            "REGIO_BENCH=\nREGIO_TRACE=\nQAI8_UNITS=\nQAO4_UNITS=\n");
  EXPECT_EQ(replay.status, 0) << replay.err;
  const auto compare = run(s.daq({"replay", "--compare", "--bench", "rack.toml", "records/2026-12-13_124500"}));
  EXPECT_EQ(compare.out, head + "arg=--compare\narg=records/2026-12-13_124500\n" + "REGIO_BENCH=" +
                             (s.user / "rack.toml").string() + "\nREGIO_TRACE=\nQAI8_UNITS=\nQAO4_UNITS=\n");
  EXPECT_EQ(compare.status, 0) << compare.err;
  const auto extra = run(s.daq({"replay", "records/2026-12-13_124500", "hm230diag"}));
  EXPECT_EQ(extra.status, 2);
  EXPECT_EQ(extra.err, kUsage);
  const auto recorded = run(s.daq({"check", "--record", "--log", "records", "all"}));
  EXPECT_EQ(recorded.out, head + "arg=--record\narg=--log\narg=records\narg=all\n" +
                              "REGIO_BENCH=\nREGIO_TRACE=\nQAI8_UNITS=\nQAO4_UNITS=\n");
}

// The packages are asked for once: later runs with the same list find the
// stamp in build/ and ask dpkg nothing.
TEST(Daq, PackagesAreCheckedOnceAndRemembered) {
  const Setting s("stamp");
  ASSERT_EQ(run(s.daq({"run", "vx424chk"})).status, 0);
  const std::string asked = read_file(s.stubs / "dpkg.log");
  EXPECT_NE(asked.find("libcli11-dev\n"), std::string::npos) << asked;
  const auto again = run(s.daq({"run", "vx424chk"}));
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(read_file(s.stubs / "dpkg.log"), asked) << "the second run asks nothing";
}

// A panel runs in its run folder (its help texts are there), and gets the
// user's relative paths made absolute; arguments that name nothing stay.
TEST(Daq, PanelRunsInItsRunFolderWithTheUsersPathsMadeAbsolute) {
  const Setting s("panel");
  write_file(s.user / "units.toml", "");
  const auto r = run(s.daq(
      {"run", "qai_panel", "units.toml", "-style", "fusion", "nothere"},
      {"QAI8_UNITS=units.toml", "QAO4_UNITS=/elsewhere/qao.toml", "REGIO_BENCH=b.toml", "REGIO_TRACE=sub/t.trace"}));
  const std::string user = s.user.string();
  EXPECT_EQ(r.out, "uid=" + std::to_string(geteuid()) + " cwd=" + (s.tree / "build/default/run/qai_panel").string() +
                       "\n"
                       "arg=" +
                       user +
                       "/units.toml\n"
                       "arg=-style\n"
                       "arg=fusion\n"
                       "arg=nothere\n"
                       "REGIO_BENCH=" +
                       user +
                       "/b.toml\n"
                       "REGIO_TRACE=" +
                       user +
                       "/sub/t.trace\n"
                       "QAI8_UNITS=" +
                       user +
                       "/units.toml\n"
                       "QAO4_UNITS=/elsewhere/qao.toml\n");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Daq, WithoutRootMissingPackagesGiveTheInstallCommand) {
  const Setting s("noroot", "libxcb1-dev\nxdg-utils\n");
  const auto r = run(s.daq_as_nobody({"run", "vx424chk"}));
  EXPECT_EQ(r.err,
            "daq: Debian packages missing: libxcb1-dev xdg-utils; install them with\n"
            "  sudo apt-get update && sudo apt-get install -y --no-install-recommends libxcb1-dev xdg-utils\n"
            "or run daq itself under sudo (it installs them and builds as you)\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(s.stubs / "apt.log"), "");
  EXPECT_FALSE(fs::exists(s.tree / "build"));
}

// sudo ./daq in a user's tree: the packages are installed as root, the
// build and the program run as the tree's owner, and a file that an earlier
// run as root left in build/ is given back.
TEST(Daq, UnderSudoInstallsAsRootAndLeavesNothingOfRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a tree to another user";
  const Setting s("sudo", "xdg-utils\n");
  fs::create_directories(s.tree / "build");
  write_file(s.tree / "build/left-by-root", "");
  s.give_to_nobody();
  ASSERT_EQ(lchown((s.tree / "build/left-by-root").c_str(), 0, 0), 0);

  Launch launch = s.daq({"run", "vx424chk"}, {"SUDO_USER=nobody", "SUDO_UID=65534", "SUDO_GID=65534"});
  const auto r = run(launch);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(s.stubs / "apt.log"),
            "uid=0 update -qq\n"
            "uid=0 install -y -qq --no-install-recommends xdg-utils\n");
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "uid=65534 cwd=" + s.user.string());
  EXPECT_EQ(not_owned_by(s.tree, kNobody), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(s.tree / "build/default/bin/vx424chk"));
}

// A user's build/ that holds a file of root fails with the command that
// gives it back, not deep in the build tool.
TEST(Daq, RootFilesInTheUsersBuildAreNamed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to leave a file of root in another user's tree";
  const Setting s("rootfiles");
  fs::create_directories(s.tree / "build/default");
  s.give_to_nobody();
  write_file(s.tree / "build/default/build.ninja", "");  // made by root
  const auto r = run(s.daq_as_nobody({"run", "vx424chk"}));
  EXPECT_EQ(r.err, "daq: " + (s.tree / "build/default/build.ninja").string() +
                       " does not belong to you (left by a run as root?); give build/ back with\n"
                       "  sudo chown -R nobody: " +
                       (s.tree / "build").string() + "\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
