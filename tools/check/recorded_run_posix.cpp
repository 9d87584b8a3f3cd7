// A recorded run's side on Linux: the recording and the replay library of
// the build tree (record/ and replay/ beside bin/) put in front of the
// driver library with LD_LIBRARY_PATH.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "recorded_run.h"
#include "regio32.h"

namespace daq_check {

namespace {

std::string library_folder(const char* kind) { return own_folder() + "/../" + kind; }
std::string library(const char* kind) { return library_folder(kind) + "/libregio32.so"; }

std::string in_front(const char* kind) {
  const char* path = std::getenv("LD_LIBRARY_PATH");
  return library_folder(kind) + (path != nullptr && *path != '\0' ? ":" + std::string(path) : "");
}

std::string real_path(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

// The driver library daq_check itself was linked to (the bench, or the
// maker's library on LD_LIBRARY_PATH): the one the programs would load.
std::string driver_library() {
  Dl_info where{};
  if (dladdr(reinterpret_cast<void*>(&Open_Driver), &where) == 0 || where.dli_fname == nullptr) return "";
  return where.dli_fname;
}

std::string missing(const char* kind, const char* target) {
  std::error_code ec;
  if (std::filesystem::exists(library(kind), ec)) return "";
  return "no " + std::string(kind) + " library at " + library(kind) + " (build target " + target + ")";
}

}  // namespace

Environment recording_environment(const std::string& file) {
  Environment env{{"LD_LIBRARY_PATH", in_front("record")}, {"REGIO_RECORD", file}};
  // Where daq_check itself already runs on a recording library, the user's
  // REGIO_RECORD_DRIVER stands: the recording library cannot record itself.
  const std::string driver = driver_library();
  if (!driver.empty() && real_path(driver) != real_path(library("record")))
    env.emplace_back("REGIO_RECORD_DRIVER", driver);
  return env;
}

Environment unrecorded_environment() { return {}; }

Environment replay_environment(const std::string& file) {
  return {{"LD_LIBRARY_PATH", in_front("replay")}, {"REGIO_REPLAY", file}};
}

std::string recording_problem() { return missing("record", "regio32_record"); }
std::string replay_problem() { return missing("replay", "regio32_replay"); }

}  // namespace daq_check
