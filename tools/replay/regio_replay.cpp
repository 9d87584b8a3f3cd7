// regio_replay: reads recordings of driver calls.
//
//   regio_replay --info FILE                the recorded program's name, then its arguments, one a line
//   regio_replay --dump [--numbers] [--times] FILE
//                                           every record as a line of the trace's format
//   regio_replay --same FILE PROGRAM [ARGS...]
//                                           nothing when FILE records PROGRAM with these
//                                           arguments; else one line, and the replay's
//                                           departure status 97
//   regio_replay --diff [--max N] RECORDED OTHER
//                                           the calls where OTHER (a run of the same program on the
//                                           bench) was answered otherwise than RECORDED
//
// The dump reads as it writes, so that a recording that grows (a pipe, a
// device) is shown as it comes, in bounded memory.
//
// Exit status: 0; --diff 1 when an answer differs or the program went
// another way; 98 when a recording cannot be read to its end (one line on
// stderr); 2 for a wrong command line.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "recording.h"

namespace {

using record::Kind;
using record::Reader;
using record::Record;

constexpr int kUsage = 2;

int usage() {
  std::fputs(
      "usage: regio_replay --info FILE\n"
      "       regio_replay --dump [--numbers] [--times] FILE\n"
      "       regio_replay --same FILE PROGRAM [ARGS...]\n"
      "       regio_replay --diff [--max N] RECORDED OTHER\n",
      stderr);
  return kUsage;
}

int unreadable(const std::string& path, const Reader& reader) {
  std::fflush(stdout);
  std::fprintf(stderr, "regio_replay: %s: %s\n", path.c_str(), reader.what().c_str());
  return record::kExitBadRecording;
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
#ifdef SIGHUP
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGPIPE: return "SIGPIPE";
#endif
    default: return "signal";
  }
}

// The line of a record, as the trace writes it; a signal and the end are
// notes starting with '#'.
std::string record_line(const Record& r) {
  if (r.call.kind == Kind::End) return "# end: " + std::to_string(r.total) + " calls";
  if (r.signal != 0) {
    const std::string name = std::string(signal_name(r.signal)) + " (" + std::to_string(r.signal) + ")";
    if (r.call.kind == Kind::Signal) return "# " + name + " between calls" + (r.own ? ", raised by the program" : "");
    return "# " + name + " during " + record::request_text(r.call);
  }
  std::string line = record::call_line(r.call);
  if (r.count > 1) line += " [x " + std::to_string(r.count) + "]";
  return line;
}

// A block's contents, 16 elements a line, indented under its call.
void print_block(const Record& r) {
  const bool words = r.call.kind == Kind::ReadWordBlock;
  const size_t n = record::block_bytes(r.call) / (words ? 2 : 1);
  for (size_t i = 0; i < n; ++i) {
    const unsigned v = words ? unsigned(r.block[2 * i] | r.block[2 * i + 1] << 8) : r.block[i];
    std::printf(i % 16 == 0 ? "  " : " ");
    std::printf(words ? "0x%04x" : "0x%02x", v);
    if (i % 16 == 15 || i + 1 == n) std::printf("\n");
  }
}

int dump(int argc, char** argv) {
  bool numbers = false, times = false;
  int i = 0;
  for (; i < argc - 1; ++i) {
    if (std::strcmp(argv[i], "--numbers") == 0) {
      numbers = true;
    } else if (std::strcmp(argv[i], "--times") == 0) {
      times = true;
    } else {
      return usage();
    }
  }
  if (i != argc - 1) return usage();
  const std::string path = argv[i];
  Reader reader;
  if (!reader.open_file(path)) return unreadable(path, reader);
  for (const auto& [key, value] : reader.info()) std::printf("# %s=%s\n", key.c_str(), value.c_str());
  // Identical calls in a row are one line (the recording holds them as
  // runs and folds).
  Record r, line;
  bool held = false;
  const auto print = [&](const Record& x) {
    if (numbers) std::printf("%llu: ", static_cast<unsigned long long>(x.first));
    if (times)
      std::printf("[%llu.%06llu] ", static_cast<unsigned long long>(x.time_us / 1'000'000),
                  static_cast<unsigned long long>(x.time_us % 1'000'000));
    std::printf("%s\n", record_line(x).c_str());
    if (x.block != nullptr && x.signal == 0) print_block(x);
  };
  // A call that a run can hold: no signal, no end, no block read.
  const auto foldable = [](const Record& x) {
    return x.signal == 0 && x.call.kind <= Kind::Tick && x.call.kind != Kind::ReadByteBlock &&
           x.call.kind != Kind::ReadWordBlock;
  };
  while (reader.next(r)) {
    if (held && foldable(r) && record::same_call(line.call, r.call)) {
      line.count += r.count;
    } else {
      if (held) print(line);
      held = foldable(r);
      if (held) {
        line = r;
      } else {
        print(r);
      }
    }
    if (reader.at_chunk_end()) std::fflush(stdout);
  }
  if (held) print(line);
  if (!reader.ended()) return unreadable(path, reader);
  return 0;
}

int info(int argc, char** argv) {
  if (argc != 1) return usage();
  Reader reader;
  if (!reader.open_file(argv[0])) return unreadable(argv[0], reader);
  std::printf("%s\n", reader.info_value("program").c_str());
  for (const auto& [key, value] : reader.info())
    if (key == "arg") std::printf("%s\n", value.c_str());
  return 0;
}

// The program and arguments of a replay against the recording's: another
// program or other arguments can only depart from it.
int same(int argc, char** argv) {
  if (argc < 2) return usage();
  Reader reader;
  if (!reader.open_file(argv[0])) return unreadable(argv[0], reader);
  std::string recorded = reader.info_value("program");
  for (const auto& [key, value] : reader.info())
    if (key == "arg") recorded += " " + value;
  std::string asked = argv[1];
  asked = asked.substr(asked.rfind('/') + 1);
  for (int i = 2; i < argc; ++i) asked += std::string(" ") + argv[i];
  if (asked == recorded) return 0;
  std::fprintf(stderr, "regio_replay: %s: recorded %s, asked %s\n", argv[0], recorded.c_str(), asked.c_str());
  return record::kExitDeparture;
}

// A recording read call by call: the record at hand and how many of its
// calls are left.
struct Side {
  Reader reader;
  Record rec;
  uint64_t left = 0;
  bool next() {
    if (!reader.next(rec)) return false;
    left = rec.count;
    return true;
  }
};

// The answer part of a call's line: "0x1283", "0 [0x10a ...]".
std::string answer_text(const record::Call& call) {
  const std::string line = record::call_line(call);
  const size_t eq = line.find(" = ", record::request_text(call).size());
  return eq == std::string::npos ? "" : line.substr(eq + 3);
}

// The first element where two blocks differ, or npos.
size_t block_difference(const Record& x, const Record& y) {
  const size_t n = record::block_bytes(x.call);
  const size_t width = x.call.kind == Kind::ReadWordBlock ? 2 : 1;
  for (size_t i = 0; i < n; i += width)
    if (std::memcmp(x.block + i, y.block + i, width) != 0) return i / width;
  return std::string::npos;
}

std::string element(const Record& r, size_t i) {
  char text[16];
  if (r.call.kind == Kind::ReadWordBlock) {
    std::snprintf(text, sizeof text, "0x%04x", unsigned(r.block[2 * i] | r.block[2 * i + 1] << 8));
  } else {
    std::snprintf(text, sizeof text, "0x%02x", r.block[i]);
  }
  return text;
}

// "call 6", or "calls 6 to 9" for a run.
std::string calls_text(uint64_t first, uint64_t count) {
  if (count == 1) return "call " + std::to_string(first);
  return "calls " + std::to_string(first) + " to " + std::to_string(first + count - 1);
}

int diff(int argc, char** argv) {
  uint64_t max = 10;
  int i = 0;
  if (argc >= 2 && std::strcmp(argv[0], "--max") == 0) {
    max = std::strtoull(argv[1], nullptr, 10);
    i = 2;
  }
  if (argc - i != 2) return usage();
  const std::string paths[2] = {argv[i], argv[i + 1]};
  Side sides[2];
  for (int s = 0; s < 2; ++s) {
    if (!sides[s].reader.open_file(paths[s]) || !sides[s].next()) return unreadable(paths[s], sides[s].reader);
  }
  Record& a = sides[0].rec;
  Record& b = sides[1].rec;
  uint64_t call = 1, differing = 0, reported = 0;
  bool apart = false;
  // Differing answers to the same request in a row are one line.
  std::string held;  // "ReadByte(...): recorded X, bench Y"
  uint64_t held_first = 0, held_count = 0;
  const auto report_held = [&] {
    if (held_count > 0 && reported++ < max)
      std::printf("%s: %s\n", calls_text(held_first, held_count).c_str(), held.c_str());
    held_count = 0;
  };
  for (;;) {
    const bool a_end = a.call.kind == Kind::End, b_end = b.call.kind == Kind::End;
    if (a_end && b_end) break;
    const bool a_signal = a.signal != 0, b_signal = b.signal != 0;
    if (a_signal || b_signal || a_end || b_end || !record::same_request(a.call, b.call)) {
      if (a_signal && b_signal && a.signal == b.signal && record::same_request(a.call, b.call)) {
        for (Side& s : sides)
          if (!s.next()) return unreadable(paths[&s - sides], s.reader);
        continue;
      }
      report_held();
      std::printf("call %llu: the program went another way: recorded %s, on the bench %s\n",
                  static_cast<unsigned long long>(call), record_line(a).c_str(), record_line(b).c_str());
      apart = true;
      break;
    }
    const uint64_t k = std::min(sides[0].left, sides[1].left);
    if (!record::same_call(a.call, b.call)) {
      differing += k;
      const std::string text =
          record::request_text(a.call) + ": recorded " + answer_text(a.call) + ", bench " + answer_text(b.call);
      if (held_count > 0 && (text != held || held_first + held_count != call)) report_held();
      if (held_count == 0) {
        held = text;
        held_first = call;
      }
      held_count += k;
    } else if (const size_t at = block_difference(a, b); at != std::string::npos) {
      differing += k;
      report_held();
      if (reported++ < max)
        std::printf("call %llu: %s: element %zu: recorded %s, bench %s\n", static_cast<unsigned long long>(call),
                    record::request_text(a.call).c_str(), at, element(a, at).c_str(), element(b, at).c_str());
    }
    call += k;
    for (Side& s : sides) {
      s.left -= k;
      if (s.left == 0 && !s.next()) return unreadable(paths[&s - sides], s.reader);
    }
  }
  report_held();
  if (reported > max) std::printf("... and %llu more\n", static_cast<unsigned long long>(reported - max));
  std::printf("%llu calls compared, %llu answered otherwise%s\n", static_cast<unsigned long long>(call - 1),
              static_cast<unsigned long long>(differing), apart ? ", then the program went another way" : "");
  return differing > 0 || apart ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "--info") return info(argc - 2, argv + 2);
  if (command == "--dump") return dump(argc - 2, argv + 2);
  if (command == "--diff") return diff(argc - 2, argv + 2);
  if (command == "--same") return same(argc - 2, argv + 2);
  return usage();
}
