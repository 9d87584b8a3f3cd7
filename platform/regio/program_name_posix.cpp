/*
 * Gives the running program's short name from the GNU C library, declared in errno.h.
 */
#include <errno.h>

#include "program_name.h"

namespace regio {

// The name is argv[0] without its directory part, copied into the string.
std::string program_name() { return program_invocation_short_name; }

}  // namespace regio
