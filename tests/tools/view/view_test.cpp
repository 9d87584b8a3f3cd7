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
#include <cmath>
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

// The line of a channel: the first that starts with its number and has a
// column bar.
std::optional<std::string> line_of(const std::vector<std::string>& frame, int channel) {
  char head[8];
  std::snprintf(head, sizeof head, "%4d ", channel);
  for (const std::string& line : frame) {
    if (line.rfind(head, 0) == 0 && line.find('|') != std::string::npos) return line;
  }
  return std::nullopt;
}

// The row of a channel: "   3 8c7c  +0.9987| 35962  35974 35968.1   12  3.62| ...".
std::optional<Row> row_of(const std::vector<std::string>& frame, int channel) {
  const std::optional<std::string> line = line_of(frame, channel);
  if (!line) return std::nullopt;
  Row r;
  unsigned hex = 0;
  double volts = 0;
  if (std::sscanf(line->c_str(), "%*d %x %lf| %d %d %lf %d %lf", &hex, &volts, &r.min, &r.max, &r.mean, &r.pp, &r.sd) !=
      7) {
    return std::nullopt;
  }
  r.latest = static_cast<int>(hex);
  return r;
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
  // `keys_pipe`: view's standard input is a pipe the test writes (keys()
  // then goes there), as in `yes x | daq view ...`.
  explicit ViewTerminal(const std::vector<std::string>& options, const std::string& bench_text = kDcBench,
                        const std::vector<std::string>& program = {testing_support::program_path("vx424chk")},
                        bool keys_pipe = false) {
    int pipe_fds[2] = {-1, -1};
    if (keys_pipe && ::pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
    keys_fd_ = pipe_fds[1];
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    ::tcgetattr(slave_, &before_);
    const std::string bench = testing_support::scratch_file("view_bench.toml", bench_text);
    std::vector<std::string> args = {testing_support::program_path("daq_view")};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), program.begin(), program.end());
    view_ = ::fork();
    if (view_ == 0) {
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      ::dup2(keys_pipe ? pipe_fds[0] : slave_, 0);
      if (keys_pipe) ::close(pipe_fds[1]);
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
    if (keys_pipe) {
      ::close(pipe_fds[0]);
      ::fcntl(keys_fd_, F_SETFL, O_NONBLOCK);
    }
  }
  ~ViewTerminal() {
    if (!done_) {
      ::kill(view_, SIGKILL);
      ::waitpid(view_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (keys_fd_ >= 0) ::close(keys_fd_);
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
  // As many keys into the pipe as it takes (it never blocks); how many.
  size_t flood_keys() {
    const std::string many(4096, 'x');
    size_t sent = 0;
    for (ssize_t n; (n = ::write(keys_fd_, many.data(), many.size())) > 0;) sent += static_cast<size_t>(n);
    return sent;
  }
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

  // True when view has ended within `seconds` (its status then in wait()).
  bool ends_within(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (running()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (master_ >= 0) {
        read_some(20);
      } else {
        ::usleep(10'000);
      }
    }
    return true;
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
  int keys_fd_ = -1;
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

// Trimming against a reference through the pseudo-terminal: each channel's
// deviation from the code the reference should read, its uncertainty and
// the settled mark, within 80 columns. Worked out by hand: 1000 mV through
// an offset of 0.625 mV reads 35970 against the expected 35968, +2 LSB =
// +0.625 mV, steady (settled, no noise); -2500 mV reads 24768 exactly; 500
// mV with 1 LSB rms of Gaussian noise (1.04 with quantization) deviates by
// about its standard error, 1.04 / sqrt(256) = 0.065 LSB; a sine of +-1 V is
// never settled. Channel 0 has no reference of its own, so the second, 9.5 V
// for every channel, is its: it reads 0 V, -30400 LSB = -9500 mV off (the
// numbers keep to their columns with fewer decimals).
TEST(View, TrimmingAgainstAReference) {
  const std::string bench =
      "[[board]]\nslot = 0\nmodel = \"VX-424\"\n"
      "[[board.input]]\nch = 3\ndc = 1000.0\noffset = 0.625\n"
      "[[board.input]]\nch = 4\ndc = -2500.0\n"
      "[[board.input]]\nch = 5\ndc = 500.0\nnoise_rms = 0.3125\n"
      "[[board.input]]\nch = 6\nsine = { amplitude = 1000.0, period_ms = 7.0 }\n";
  ViewTerminal t({"--rate", "50", "--expect", "3=1.0,4=-2.5,5=0.5,6=0", "--expect", "9.5"}, bench);
  ASSERT_TRUE(t.until_text("\"E/e\"キーを押して下さい。")) << t.out();
  t.keys("C");
  ASSERT_TRUE(t.until_text("チャンネル０から１５")) << t.out();
  t.keys("0");
  ASSERT_TRUE(t.until_passes(600)) << t.out();
  const std::vector<std::string> frame = last_frame(t.out());
  for (const std::string& line : frame) EXPECT_EQ(view::fit(line, 80), line) << "wider than 80 columns";
  EXPECT_NE(frame[0].find("window 256 | settled within 0.5 LSB"), std::string::npos) << frame[0];
  EXPECT_EQ(line_of(frame, 3), "   3 8c82  +1.0006| +1.0000    +2.00  0.00  +0.625 yes|  0.00 |      -       -");
  EXPECT_EQ(line_of(frame, 4), "   4 60c0  -2.5000| -2.5000    +0.00  0.00  +0.000 yes|  0.00 |      -       -");
  EXPECT_EQ(line_of(frame, 0), "   0 8000  +0.0000| +9.5000 -30400.0  0.00 -9500.0 yes|  0.00 |      -       -");
  const std::optional<std::string> noisy = line_of(frame, 5);
  ASSERT_TRUE(noisy);
  double expect_v = 0, dev = 0, error = 0, dev_mv = 0, sd = 0;
  char settled[4] = {};
  ASSERT_EQ(std::sscanf(noisy->c_str(), "%*d %*x %*f|%lf %lf %lf %lf %3s|%lf", &expect_v, &dev, &error, &dev_mv,
                        settled, &sd),
            6)
      << *noisy;
  EXPECT_DOUBLE_EQ(expect_v, 0.5);
  EXPECT_LT(std::abs(dev), 0.3) << *noisy;
  EXPECT_NEAR(error, 0.065, 0.03) << *noisy;
  EXPECT_NEAR(sd, 1.04, 0.2) << *noisy;
  const std::optional<std::string> sine = line_of(frame, 6);
  ASSERT_TRUE(sine);
  EXPECT_NE(sine->find(" no|"), std::string::npos) << *sine;
  t.keys("E");
  EXPECT_EQ(WEXITSTATUS(t.wait()), 0);
}

// Keys that the program does not read (`yes x | daq view ...` while it is
// busy) wait in view, which goes on drawing and ends on a signal with the
// terminal restored: it never blocks on a write to the program. The program
// here keys its terminal raw, as the sampling checks do (a terminal in line
// mode drops what does not fit), and reads nothing.
TEST(View, KeysTheProgramDoesNotTakeNeverBlockView) {
  ViewTerminal t({}, kDcBench, {"/bin/sh", "-c", "stty raw -echo; exec sleep 120"}, true);
  ASSERT_TRUE(t.until_text("no adjustment display yet")) << t.out();
  // For a second, as many keys as view takes: far more than the
  // pseudo-terminal holds.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  size_t sent = 0;
  while (std::chrono::steady_clock::now() < until) {
    sent += t.flood_keys();
    ::usleep(5'000);
  }
  EXPECT_GE(sent, 65536u);
  ::kill(t.view(), SIGTERM);
  ASSERT_TRUE(t.ends_within(10)) << "view blocked";
  const int status = t.wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(t.terminal_restored());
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

// A terminal too small for the table keeps the heading at the top and says
// so, in no more lines than it has: nothing scrolls away.
TEST(ViewDisplay, SmallTerminalKeepsTheHeading) {
  view::Settings settings;
  settings.program = "vx424chk";
  view::Display d(settings);
  d.feed("00-8000 01-8000 \r\nprompt\r\n");
  for (const auto& [width, height] : {std::pair{20, 5}, std::pair{39, 24}, std::pair{80, 7}, std::pair{20, 1}}) {
    const std::string out = d.frame(width, height);
    const std::vector<std::string> frame = last_frame(out);
    ASSERT_FALSE(frame.empty()) << width << "x" << height;
    EXPECT_LE(frame.size(), static_cast<size_t>(height)) << width << "x" << height;
    EXPECT_EQ(frame[0], view::fit("vx424chk | 1 passes, window 256 | offset binary, -10.24 to +10.24 V", width));
    if (height > 1) {
      EXPECT_EQ(frame[1],
                view::fit("terminal " + std::to_string(width) + "x" + std::to_string(height) + ": the table needs 40x8",
                          width));
    }
    for (const std::string& line : frame) EXPECT_EQ(view::fit(line, width), line);
  }
  const std::vector<std::string> smallest = last_frame(d.frame(40, 8));
  ASSERT_GE(smallest.size(), 4u);
  EXPECT_EQ(smallest[2].rfind("  ch code", 0), 0u) << "the smallest terminal that shows the table: " << smallest[2];
}

// Two references one after the other, zero and 9.5 V: channel 0 reads 3 LSB
// high at zero and 34 LSB high at 9.5 V (63202 for 63168). By hand: the
// line through (0, 3) and (30400, 30434) has the gain 30431 / 30400 =
// 1.00101974, a gain error of +0.102 %, and the offset +3 LSB at 0 V.
// Channel 1 reads both exactly. The mean settles within 0.5 LSB over a
// window of 4 passes.
TEST(ViewDisplay, TwoReferencesGiveOffsetAndGain) {
  view::Settings settings;
  settings.program = "vx424chk";
  settings.window = 4;
  ASSERT_TRUE(view::parse_reference("0", settings.references.emplace_back()));
  ASSERT_TRUE(view::parse_reference("9.5", settings.references.emplace_back()));
  view::Display d(settings);
  for (int pass = 0; pass < 6; ++pass) d.feed("00-8003 01-8000 \r\n");
  EXPECT_TRUE(d.trim(0).settled);
  EXPECT_DOUBLE_EQ(d.trim(0).deviation_lsb, 3.0);
  EXPECT_FALSE(d.trim(0).calibrated);
  for (int pass = 0; pass < 3; ++pass) d.feed("00-f6e2 01-f6c0 \r\n");
  EXPECT_FALSE(d.trim(0).settled) << "still moving";
  for (int pass = 0; pass < 7; ++pass) d.feed("00-f6e2 01-f6c0 \r\n");
  const view::Display::Trim t = d.trim(0);
  EXPECT_TRUE(t.settled);
  ASSERT_TRUE(t.calibrated);
  EXPECT_NEAR(t.offset_lsb, 3.0, 1e-9);
  EXPECT_NEAR(t.gain_error_pct, (30431.0 / 30400.0 - 1) * 100, 1e-9);
  ASSERT_TRUE(d.trim(1).calibrated);
  EXPECT_NEAR(d.trim(1).offset_lsb, 0.0, 1e-9);
  EXPECT_NEAR(d.trim(1).gain_error_pct, 0.0, 1e-9);
  const std::vector<std::string> frame = last_frame(d.frame(80, 24));
  EXPECT_EQ(line_of(frame, 0), "   0 f6e2  +9.5106| +9.5000   +34.00  0.00 +10.625 yes|  0.00 |  +3.00  +0.102");
  EXPECT_EQ(line_of(frame, 1), "   1 f6c0  +9.5000| +9.5000    +0.00  0.00  +0.000 yes|  0.00 |  +0.00  +0.000");
}

TEST(ViewDisplay, ReferencesAsTyped) {
  const struct {
    const char* text;
    bool ok;
    int channel;
    double volts;  // on `channel`, or NAN where the reference does not name it
  } cases[] = {
      {"1.5", true, 7, 1.5},
      {"-0.25", true, 0, -0.25},
      {"3=1.0,4=-2.5", true, 4, -2.5},
      {"3=1.0,4=-2.5", true, 5, NAN},
      {"3=1.0", true, 3, 1.0},
      {"", false, 0, 0},
      {"x", false, 0, 0},
      {"3=", false, 0, 0},
      {"=1", false, 0, 0},
      {"3=1,", false, 0, 0},
      {"-1=1", false, 0, 0},
      {"1.0V", false, 0, 0},
      {"nan", false, 0, 0},
      {"1e400", false, 0, 0},
      {"3=1=2", false, 0, 0},
  };
  for (const auto& c : cases) {
    view::Reference r;
    ASSERT_EQ(view::parse_reference(c.text, r), c.ok) << c.text;
    if (!c.ok) continue;
    double v = 0;
    EXPECT_EQ(r.volts_of(c.channel, v), !std::isnan(c.volts)) << c.text;
    if (!std::isnan(c.volts)) {
      EXPECT_DOUBLE_EQ(v, c.volts) << c.text;
    }
  }
}

}  // namespace
