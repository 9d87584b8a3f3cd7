// The simulated unit libraries on Linux write UTF-8: the text as it is.
#include "library_text.h"

#include "panel_text.h"

namespace panels {

std::string library_text(const char* buffer, std::size_t size) { return buffer_text(buffer, size); }

}  // namespace panels
