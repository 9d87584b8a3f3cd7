// Linux: the library writes zstd frames; the readers read them and the
// Windows DLL's zlib streams.
#include "codec.h"

namespace record {

const Codec& writing_codec() { return kZstdCodec; }

const Codec* reading_codec(uint16_t flags) {
  if (flags == kZstdCodec.flags) return &kZstdCodec;
  if (flags == kZlibCodec.flags) return &kZlibCodec;
  return nullptr;
}

}  // namespace record
