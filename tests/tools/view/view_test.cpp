// daq_view driven as a person would, through a pseudo-terminal: keys in,
// the screen out. A DC input's mean settles on its code; every ending (the
// program's own, Ctrl-C, SIGTERM, a hang-up) leaves the terminal as it was
// and takes the program along.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "screen.h"

namespace {

// 1000 mV reads 0x8C80 (35968); noise of +-2 mV is +-6.4 codes.
constexpr const char* kDcBench =
    "[[board]]\nslot = 0\nmodel = \"VX-424\"\n"
    "[[board.input]]\nch = 3\ndc = 1000.0\nnoise = 2.0\n";
constexpr int kDcCode = 0x8C80;

// One screen of daq_view: the last frame drawn whole, as plain lines.
std::vector<std::string> last_frame(const std::string& out) {
  const size_t end = out.rfind("\x1b[J");  // a frame still coming is not yet one
  const size_t start = end == std::string::npos ? end : out.rfind("\x1b[H", end);
  if (start == std::string::npos) return {};
  std::string text = out.substr(start + 3, end - start - 3);
  for (size_t k; (k = text.find("\x1b[K")) != std::string::npos;) text.erase(k, 3);
  // Lines end in "\r\n", and the terminal's output processing may add a '\r'.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct Row {
  int latest = -1;
  int min = 0, max = 0;
  double mean = 0;
  int pp = 0;
  double sd = 0;
};

// The row of a channel: "   3 8c7c 35964  +0.9987| 35962  35974 35968.1   12  3.62| ...".
std::optional<Row> row_of(const std::vector<std::string>& frame, int channel) {
  char head[8];
  std::snprintf(head, sizeof head, "%4d ", channel);
  for (const std::string& line : frame) {
    if (line.rfind(head, 0) != 0 || line.find('|') == std::string::npos) continue;
    Row r;
    unsigned hex = 0;
    double volts = 0;
    if (std::sscanf(line.c_str(), "%*d %x %d %lf| %d %d %lf %d %lf", &hex, &r.latest, &volts, &r.min, &r.max, &r.mean,
                    &r.pp, &r.sd) == 8) {
      return r;
    }
  }
  return std::nullopt;
}

// Passes so far, from the heading "vx424chk | 1234 passes, window 64 | ...".
long passes(const std::vector<std::string>& frame) {
  long n = -1;
  if (!frame.empty()) {
    const size_t bar = frame[0].find(" | ");
    if (bar != std::string::npos) std::sscanf(frame[0].c_str() + bar + 3, "%ld passes", &n);
  }
  return n;
}

bool same_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// True when the process has ended (gone, or a zombie of a parent that does
// not reap).
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t paren = text.rfind(") ");
  return text.empty() || paren == std::string::npos || text[paren + 2] == 'Z';
}

// daq_view on its own terminal of 80 x 24, as a login shell would start it.
class ViewTerminal {
 public:
  explicit ViewTerminal(const std::vector<std::string>& options, const std::string& bench_text = kDcBench) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    ::tcgetattr(slave_, &before_);
    const std::string bench = testing_support::scratch_file("view_bench.toml", bench_text);
    std::vector<std::string> args = {testing_support::program_path("daq_view")};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(testing_support::program_path("vx424chk"));
    view_ = ::fork();
    if (view_ == 0) {
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      ::dup2(slave_, 0);
      ::dup2(slave_, 1);
      ::dup2(slave_, 2);
      ::close(master_);
      ::setenv("REGIO_BENCH", bench.c_str(), 1);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~ViewTerminal() {
    if (!done_) {
      ::kill(view_, SIGKILL);
      ::waitpid(view_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
  }

  // Reads the screen until `ready` holds; false when view ended first. The
  // deadline only catches a hang.
  bool until(const std::function<bool(const std::string&)>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!ready(out_)) {
      if (std::chrono::steady_clock::now() > deadline || !read_some()) return false;
    }
    return true;
  }
  bool until_text(const std::string& text) {
    return until([&](const std::string& out) { return out.find(text) != std::string::npos; });
  }
  bool until_passes(long n) {
    return until([&](const std::string& out) { return passes(last_frame(out)) >= n; });
  }

  void keys(const std::string& k) { ASSERT_EQ(::write(master_, k.data(), k.size()), static_cast<ssize_t>(k.size())); }
  void hang_up() {
    ::close(master_);
    master_ = -1;
  }
  pid_t view() const { return view_; }
  // The sampling check under view.
  pid_t program() const {
    std::ifstream children("/proc/" + std::to_string(view_) + "/task/" + std::to_string(view_) + "/children");
    pid_t pid = -1;
    children >> pid;
    return pid;
  }

  // view's wait status, once it has ended; the screen read to the end.
  int wait() {
    int status = 0;
    while (::waitpid(view_, &status, WNOHANG) == 0) {
      if (master_ >= 0) {
        read_some();
      } else {
        ::usleep(10'000);
      }
    }
    while (master_ >= 0 && read_some(0)) {
    }
    done_ = true;
    return status;
  }

  const std::string& out() const { return out_; }
  bool terminal_restored() const {
    termios after{};
    return ::tcgetattr(slave_, &after) == 0 && same_mode(before_, after);
  }

 private:
  bool read_some(int timeout_ms = 100) {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, timeout_ms) <= 0) return running();
    char buffer[65536];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    out_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  // Without reaping it: wait() takes its status.
  bool running() const {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(view_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }

  int master_ = -1;
  int slave_ = -1;
  termios before_{};
  pid_t view_ = -1;
  bool done_ = false;
  std::string out_;
};

// Adjustment mode of vx424chk, group 0, on the DC bench: the mean of channel
// 3 settles on the DC level's code; E ends the program, and view with its
// status 0, the terminal as it was and the table left on it.
TEST(View, DcInputSettlesOnItsCodeAndTheTerminalIsRestored) {
  ViewTerminal t({"--window", "64", "--rate", "50"});
  ASSERT_TRUE(t.until_text("\"E/e\"キーを押して下さい。")) << t.out();
  t.keys("C");
  ASSERT_TRUE(t.until_text("チャンネル０から１５")) << t.out();
  t.keys("0");
  ASSERT_TRUE(t.until_passes(640)) << t.out();
  const std::vector<std::string> frame = last_frame(t.out());
  EXPECT_EQ(frame.size(), 24u);
  for (const std::string& line : frame) EXPECT_EQ(view::fit(line, 80), line) << "wider than 80 columns";
  const std::optional<Row> dc = row_of(frame, 3);
  ASSERT_TRUE(dc) << t.out().substr(t.out().rfind("\x1b[H"));
  EXPECT_NEAR(dc->mean, kDcCode, 1.0);
  EXPECT_GE(dc->min, kDcCode - 7);
  EXPECT_LE(dc->max, kDcCode + 7);
  EXPECT_GT(dc->sd, 0.5);
  EXPECT_LT(dc->sd, 6.4);
  const std::optional<Row> zero = row_of(frame, 0);
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->latest, 0x8000);
  EXPECT_EQ(zero->mean, 0x8000);
  EXPECT_EQ(zero->sd, 0.0);
  EXPECT_FALSE(row_of(frame, 16)) << "group 0 is channels 0 to 15";
  // The program's prompt stays in sight below the table.
  EXPECT_NE(frame[22].find("チャンネル１６から３１"), std::string::npos) << frame[22];

  t.keys("E");
  const int status = t.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(t.terminal_restored());
  const std::string tail = t.out().substr(t.out().rfind("\x1b[J"));
  EXPECT_NE(tail.find("\x1b[?25h\x1b[?1049l"), std::string::npos) << "cursor shown, own screen left";
  EXPECT_NE(tail.find("\n   3 8c"), std::string::npos) << "the table stays on the terminal: " << tail;
}

// Whatever ends it, view leaves the terminal as it was found and the program
// under it does not live on.
TEST(View, EveryEndingRestoresTheTerminalAndEndsTheProgram) {
  const struct {
    const char* name;
    std::function<void(ViewTerminal&)> end;
    int exit_status;  // or -signal that ends view
    bool terminal_left;
  } cases[] = {
      {"Ctrl-C to the program", [](ViewTerminal& t) { t.keys("\x03"); }, 128 + SIGINT, true},
      {"SIGTERM to view", [](ViewTerminal& t) { ::kill(t.view(), SIGTERM); }, -SIGTERM, true},
      {"SIGINT to view", [](ViewTerminal& t) { ::kill(t.view(), SIGINT); }, -SIGINT, true},
      {"hang-up", [](ViewTerminal& t) { t.hang_up(); }, -SIGHUP, false},
  };
  for (const auto& c : cases) {
    ViewTerminal t({"--window", "16"});
    ASSERT_TRUE(t.until_text("\"E/e\"キーを押して下さい。")) << c.name;
    t.keys("C");
    ASSERT_TRUE(t.until_text("チャンネル０から１５")) << c.name;
    t.keys("1");
    ASSERT_TRUE(t.until_passes(16)) << c.name;
    const pid_t program = t.program();
    ASSERT_GT(program, 0) << c.name;
    c.end(t);
    const int status = t.wait();
    if (c.exit_status >= 0) {
      ASSERT_TRUE(WIFEXITED(status)) << c.name;
      EXPECT_EQ(WEXITSTATUS(status), c.exit_status) << c.name;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
      EXPECT_EQ(WTERMSIG(status), -c.exit_status) << c.name;
    }
    if (c.terminal_left) {
      EXPECT_TRUE(t.terminal_restored()) << c.name;
      EXPECT_NE(t.out().find("\x1b[?25h\x1b[?1049l"), std::string::npos) << c.name;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!ended(program) && std::chrono::steady_clock::now() < deadline) ::usleep(10'000);
    EXPECT_TRUE(ended(program)) << c.name << ": the program lives on";
  }
}

// A program that fails at once: view ends with its status, and what it said
// last stays on the terminal after view has left its screen.
TEST(View, FailingProgramsStatusAndErrorStayInSight) {
  ViewTerminal t({}, "[[board]]\nslot = 0\nmodel = \"VX-999\"\n");
  const int status = t.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_TRUE(t.terminal_restored());
  const size_t left = t.out().rfind("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos);
  const std::string after = t.out().substr(left);
  EXPECT_NE(after.find("view_bench.toml:3: unknown model 'VX-999' (models: VX-410, "), std::string::npos) << after;
  EXPECT_NE(after.find("DX-510)"), std::string::npos) << "the whole line, not cut at 80 columns: " << after;
}

// The table needs a terminal: output into a file or a pipe is refused with
// one line that says what to do instead.
TEST(View, OutputThatIsNoTerminalIsRefused) {
  testing_support::Launch launch{.program = testing_support::program_path("daq_view"),
                                 .args = {testing_support::program_path("vx424chk")}};
  launch.trace = false;
  const testing_support::Run run = testing_support::run(launch);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "daq_view: standard output is no terminal (for a saved run: ./daq run PROGRAM > run.txt, then ./daq "
            "analyze run.txt)\n");
}

// The display on its own: lines of any length and in any pieces, a program
// that prints each pass 16 times, a window that forgets old passes, and a
// screen that fits 80 columns with the program's words below.
TEST(ViewDisplay, WindowOfPassesAndTheScreen) {
  view::Settings settings;
  settings.program = "vx414chk";
  settings.window = 4;
  settings.repeat = 16;
  view::Display d(settings);
  d.feed("VX-414 動作確認プログラムV1.2\r\n0000 0001 \r\n0002 0003 \r\n\r\nprompt\r\n");
  // Passes 8000, 8001, ..., 8009 on channel 0 and 7fff on channel 1, each 16
  // times, fed in pieces of 7 bytes.
  std::string lines;
  for (int pass = 0; pass < 10; ++pass) {
    char line[32];
    std::snprintf(line, sizeof line, "00-%04x 01-7fff \r\n", 0x8000 + pass);
    for (int i = 0; i < 16; ++i) lines += line;
  }
  for (size_t i = 0; i < lines.size(); i += 7) d.feed(std::string_view(lines).substr(i, 7));
  d.feed("\t\xe3\x81\x82\x1b[31m");  // a prompt still being written, with an escape
  EXPECT_EQ(d.passes(), 10u);
  const std::vector<std::string> frame = last_frame(d.frame(80, 24));
  ASSERT_EQ(frame.size(), 10u) << "the rest of the screen is cleared";
  // The window holds the last 4 passes: 8006 ... 8009.
  const std::optional<Row> ch0 = row_of(frame, 0);
  ASSERT_TRUE(ch0);
  EXPECT_EQ(ch0->latest, 0x8009);
  EXPECT_EQ(ch0->min, 0x8006);
  EXPECT_EQ(ch0->max, 0x8009);
  EXPECT_DOUBLE_EQ(ch0->mean, 0x8006 + 1.5);
  EXPECT_EQ(ch0->pp, 3);
  EXPECT_NEAR(ch0->sd, 1.12, 0.005);  // sqrt((2.25 + 0.25) * 2 / 4)
  EXPECT_EQ(frame[0].rfind("vx414chk | 10 passes, window 4 |", 0), 0u) << frame[0];
  EXPECT_NE(frame[5].find("-- vx414chk: dump of 2 scans received"), std::string::npos) << frame[5];
  EXPECT_EQ(frame[6], "VX-414 動作確認プログラムV1.2");
  EXPECT_EQ(frame[8], "prompt");
  EXPECT_EQ(frame[9], "        \xe3\x81\x82[31m") << "the escape character is dropped";
  for (const std::string& line : frame) {
    EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
  }
}

TEST(ViewDisplay, FitsWideCharactersAndTabsIntoTheColumns) {
  EXPECT_EQ(view::fit("\tチャンネル", 12), "        チャ");
  EXPECT_EQ(view::fit("ab\x07"
                      "c\r",
                      80),
            "abc");
  EXPECT_EQ(view::fit("\xff"
                      "a",
                      80),
            "?a");
  EXPECT_EQ(view::fit("１２３", 5), "１２");
}

}  // namespace
