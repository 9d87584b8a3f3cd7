// A program that makes the driver calls its arguments name, one after
// another, and prints each answer: the tests record it and replay it with
// one call changed.
//   open  start:SLOT  stop  close  tick
//   rb:OFF  rw:OFF  wb:OFF:VALUE  ww:OFF:VALUE  bb:OFF:COUNT  bw:OFF:COUNT
//   catch (SIGINT prints "caught" and the program goes on)  raise (SIGINT now)
//   aab:N (N times ReadByte 0x07, ReadByte 0x07, ReadByte 0x05: a pattern
//   that starts a short fold every few calls)
//   kill:SIG (the signal SIG sent to itself, SIGKILL too)  note:TEXT (nothing: a long
//   argument makes a long header)
// Offsets and values are C numbers (0x07); the board is the last one started.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "regio32.h"

namespace {

extern "C" void on_sigint(int) { std::printf("caught\n"); }

long number(const char*& at) {
  char* end = nullptr;
  const long v = std::strtol(at, &end, 0);
  at = *end == ':' ? end + 1 : end;
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  int32_t io_base = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string op = std::string(argv[i]).substr(0, std::string(argv[i]).find(':'));
    const char* at = std::strchr(argv[i], ':') != nullptr ? std::strchr(argv[i], ':') + 1 : "";
    if (op == "open") {
      int32_t table[REGIO_SLOTS];
      for (int32_t& slot : table) slot = -1;
      const int32_t result = Open_Driver(table);
      std::printf("open %d %d\n", result, table[0]);
    } else if (op == "start") {
      const auto slot = static_cast<int32_t>(number(at));
      std::printf("start %d", Start_Driver(slot, 2, &io_base));
      std::printf(" 0x%x\n", static_cast<unsigned>(io_base));
    } else if (op == "stop") {
      std::printf("stop %d\n", Stop_Driver(io_base));
    } else if (op == "close") {
      std::printf("close %d\n", Close_Driver());
    } else if (op == "catch") {
      std::signal(SIGINT, on_sigint);
    } else if (op == "raise") {
      std::raise(SIGINT);
    } else if (op == "aab") {
      const long n = number(at);
      unsigned sum = 0;
      for (long k = 0; k < n; ++k)
        sum += static_cast<unsigned>(ReadByte(io_base, 7) + ReadByte(io_base, 7) + ReadByte(io_base, 5));
      std::printf("aab %u\n", sum);
    } else if (op == "kill") {
      kill(getpid(), static_cast<int>(number(at)));
    } else if (op == "note") {
    } else if (op == "tick") {
      std::printf("tick %u\n", Regio_Tick_ms());
    } else if (op == "rb" || op == "rw") {
      const auto offset = static_cast<int32_t>(number(at));
      std::printf("%s 0x%x\n", op.c_str(), op == "rb" ? ReadByte(io_base, offset) : ReadWord(io_base, offset));
    } else if (op == "wb" || op == "ww") {
      const auto offset = static_cast<int32_t>(number(at));
      const auto value = static_cast<int32_t>(number(at));
      (op == "wb" ? WriteByte : WriteWord)(io_base, offset, value);
    } else if (op == "bb" || op == "bw") {
      const auto offset = static_cast<int32_t>(number(at));
      const auto count = static_cast<int32_t>(number(at));
      std::vector<uint16_t> words(static_cast<size_t>(count));
      std::vector<uint8_t> bytes(static_cast<size_t>(count));
      if (op == "bb") {
        ReadByteBlock(io_base, offset, count, bytes.data());
      } else {
        ReadWordBlock(io_base, offset, count, words.data());
      }
      std::printf("%s", op.c_str());
      for (int32_t k = 0; k < count; ++k) std::printf(" %x", op == "bb" ? bytes[k] : words[k]);
      std::printf("\n");
    } else {
      std::fprintf(stderr, "record_probe: unknown call '%s'\n", argv[i]);
      return 2;
    }
  }
  return 0;
}
