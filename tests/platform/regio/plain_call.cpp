// The yardstick of the bench's speed figures: a call into a shared library
// that does nothing but answer, as ReadWord's signature has it.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t Plain_Call(int32_t io_base, int32_t offset) {
  return io_base ^ offset;
}
