// The processor and wall time of one run of a program, for the benchmarks of
// the recording's cost. Processor time is the user and system time of the
// child and of every descendant that was waited for (steady on a machine that
// other work shares, where wall time is not). A process that sets itself as
// the child subreaper inherits the descendants left behind by the run, and
// those that have ended count too.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>

#include "run_program.h"

namespace record_speed {

struct Seconds {
  double wall = 0;
  double cpu = 0;
};

inline double children_cpu() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return s(usage.ru_utime) + s(usage.ru_stime);
}

inline Seconds seconds_of(const testing_support::Launch& launch, testing_support::Run& result) {
  const double cpu = children_cpu();
  const auto start = std::chrono::steady_clock::now();
  result = testing_support::run(launch);
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), children_cpu() - cpu};
}

}  // namespace record_speed
