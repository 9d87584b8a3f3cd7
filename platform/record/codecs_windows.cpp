// Windows: Debian has no zstd for MinGW-w64, so the DLL writes and reads
// zlib streams alone.
#include "codec.h"

namespace record {

const Codec& writing_codec() { return kZlibCodec; }

const Codec* reading_codec(uint16_t flags) { return flags == kZlibCodec.flags ? &kZlibCodec : nullptr; }

}  // namespace record
