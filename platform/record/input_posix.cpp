// Linux: read(2) returns what a pipe holds instead of waiting for a full buffer.
#include <unistd.h>

#include <cerrno>

#include "input.h"

namespace record {

size_t read_some(std::FILE* file, void* buffer, size_t size, bool& error) {
  for (;;) {
    const ssize_t n = ::read(fileno(file), buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) {
      error = true;
      return 0;
    }
  }
}

}  // namespace record
