// What the daq_check tests share: daq_check started on a bench of its own
// (and stopped as Ctrl-C stops it), the rows of a bench file, a file read
// whole, lines looked for in order.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace check_fixture {

inline const std::string kDxBoard = "[[board]]\nslot = 0\nmodel = \"DX-510\"\n";

// daq_check with its arguments, on the bench file given (none: the programs'
// default benches), untraced.
inline testing_support::Launch check(std::vector<std::string> args, std::optional<std::string> bench = kDxBoard) {
  return testing_support::Launch{
      .program = "daq_check", .args = std::move(args), .bench = std::move(bench), .trace = false};
}

// One [[board]] of a bench file, with more keys after it.
inline std::string board(int slot, const char* model, const std::string& rest = "") {
  return "[[board]]\nslot = " + std::to_string(slot) + "\nmodel = \"" + model + "\"\n" + rest;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// True when the parts are in the text, in this order.
inline bool in_order(const std::string& text, const std::vector<std::string>& parts) {
  size_t at = 0;
  for (const std::string& part : parts) {
    const size_t found = text.find(part, at);
    if (found == std::string::npos) return false;
    at = found + part.size();
  }
  return true;
}

// daq_check with its arguments on a bench file (REGIO_BENCH, untraced),
// sent a signal once its output holds the parts `when`, in order, as Ctrl-C
// at its terminal (SIGINT) or a shutdown (SIGTERM) reaches it: what it
// printed, its exit status, and whether the signal went.
struct Stopped {
  std::string out;
  int status = -1;  // exit status; -1: a signal ended it
  bool sent = false;
};

inline Stopped stop_check(const std::vector<std::string>& args, const std::string& bench_file,
                          const std::vector<std::string>& when, int signal = SIGINT) {
  Stopped r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  const pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    setenv("REGIO_BENCH", bench_file.c_str(), 1);
    unsetenv("REGIO_TRACE");
    const std::string exe = testing_support::program_path("daq_check");
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.out.append(chunk, static_cast<size_t>(n));
    if (!r.sent && in_order(r.out, when)) {
      kill(pid, signal);
      r.sent = true;
    }
  }
  close(fds[0]);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return r;
}

// The lines, in this order, in the text.
inline void expect_in_order(const std::string& text, const std::vector<std::string>& lines, const std::string& what) {
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << what << ": no \"" << line << "\" in order in\n" << text;
    at = found + line.size();
  }
}

}  // namespace check_fixture
