// Reading a recording as its bytes come: a pipe or a device gives what it
// has, and the reader goes on with that (input_posix.cpp, input_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdio>

namespace record {

// Up to size bytes of the file, as many as it has now; 0 at its end or at a
// read error (errno set, error true).
size_t read_some(std::FILE* file, void* buffer, size_t size, bool& error);

}  // namespace record
