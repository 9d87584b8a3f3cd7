// The yardsticks of the bench's speed figures: calls into a shared library,
// as ReadWord's signature has them. Plain_Call does nothing but answer;
// Step_Call also steps a stored value on, as every driver call steps the
// virtual clock: the least a call that keeps a clock can cost.
#include <cstdint>

namespace {
uint64_t g_stepped = 0;
}

extern "C" __attribute__((visibility("default"))) int32_t Plain_Call(int32_t io_base, int32_t offset) {
  return io_base ^ offset;
}

extern "C" __attribute__((visibility("default"))) int32_t Step_Call(int32_t io_base, int32_t offset) {
  g_stepped += 1'000'000;
  return io_base ^ offset;
}
