// Texts that a unit library writes into the panel's buffers (the version
// texts), as the panels' UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace panels {

// Up to the first NUL, never past the buffer's end, converted from the
// library's encoding: on Windows the system's code page (CP_ACP, 932 on
// a Japanese Windows), as the maker's libraries write; elsewhere UTF-8,
// as the simulated units write, taken as it is.
std::string library_text(const char* buffer, std::size_t size);

}  // namespace panels
