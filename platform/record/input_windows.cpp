// Windows: the DLL reads no recording of its own but the readers' code is
// built with it; a whole buffer at a time.
#include "input.h"

namespace record {

size_t read_some(std::FILE* file, void* buffer, size_t size, bool& error) {
  const size_t n = std::fread(buffer, 1, size, file);
  if (n == 0 && std::ferror(file)) error = true;
  return n;
}

}  // namespace record
