// Chunks as zlib streams (deflate with an Adler-32 at the end): the Windows
// DLL's, as Debian has no zstd for MinGW-w64.
#include <zlib.h>

#include <algorithm>

#include "codec.h"

namespace record {

namespace {

// zlib keeps its whole state in the compress2() call; nothing to make.
char g_no_state;
CodecState new_compressor() { return &g_no_state; }
void free_compressor(CodecState) {}

size_t bound(size_t size) { return compressBound(static_cast<uLong>(size)); }

size_t compress(CodecState, const uint8_t* in, size_t size, uint8_t* out, size_t out_size, std::string& why) {
  uLongf n = static_cast<uLongf>(out_size);
  if (compress2(out, &n, in, static_cast<uLong>(size), Z_DEFAULT_COMPRESSION) != Z_OK) {
    why = "the compressor failed";
    return 0;
  }
  return n;
}

struct Inflater {
  z_stream z{};
  bool ready = false;  // inflateInit done
};

CodecState new_decompressor() {
  auto* s = new Inflater;
  if (inflateInit(&s->z) != Z_OK) {
    delete s;
    return nullptr;
  }
  s->ready = true;
  return s;
}

void free_decompressor(CodecState state) {
  auto* s = static_cast<Inflater*>(state);
  if (s == nullptr) return;
  if (s->ready) inflateEnd(&s->z);
  delete s;
}

void restart(CodecState state) { inflateReset(&static_cast<Inflater*>(state)->z); }

Inflated inflate(CodecState state, const uint8_t* in, size_t in_size, size_t& in_used, uint8_t* out, size_t out_size,
                 size_t& out_used, std::string& why) {
  z_stream& z = static_cast<Inflater*>(state)->z;
  const size_t in_left = std::min<size_t>(in_size - in_used, 0xFFFFFFFFu);
  const size_t out_left = std::min<size_t>(out_size - out_used, 0xFFFFFFFFu);
  z.next_in = const_cast<Bytef*>(in + in_used);
  z.avail_in = static_cast<uInt>(in_left);
  z.next_out = out + out_used;
  z.avail_out = static_cast<uInt>(out_left);
  const int r = ::inflate(&z, Z_NO_FLUSH);
  in_used += in_left - z.avail_in;
  out_used += out_left - z.avail_out;
  if (r == Z_STREAM_END) return Inflated::Done;
  if (r == Z_NEED_DICT || r == Z_DATA_ERROR || r == Z_STREAM_ERROR || r == Z_MEM_ERROR) {
    why = z.msg != nullptr ? z.msg : "not a zlib stream";
    return Inflated::Corrupted;
  }
  return Inflated::More;  // Z_OK, or Z_BUF_ERROR: no progress without more input or room
}

}  // namespace

const Codec kZlibCodec = {
    .flags = 1,
    .name = "zlib",
    .new_compressor = new_compressor,
    .free_compressor = free_compressor,
    .bound = bound,
    .compress = compress,
    .new_decompressor = new_decompressor,
    .free_decompressor = free_decompressor,
    .restart = restart,
    .inflate = inflate,
};

}  // namespace record
