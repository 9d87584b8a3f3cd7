// Chunks as zstd frames with a content checksum (the Linux library).
#include <zstd.h>

#include "codec.h"

namespace record {

namespace {

// The compression level set on every new compressor; 3 is zstd's own default level.
constexpr int kLevel = 3;

// Parameters set on the context stay for every ZSTD_compress2 call made with it, so each chunk
// becomes one frame at this level that carries a checksum.
CodecState new_compressor() {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  if (cctx == nullptr) return nullptr;
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, kLevel);
  // The checksum goes at the end of each frame; the decompressor checks it, and a mismatch comes
  // back as an error and so as Corrupted.
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
  return cctx;
}

void free_compressor(CodecState state) { ZSTD_freeCCtx(static_cast<ZSTD_CCtx*>(state)); }

size_t bound(size_t size) { return ZSTD_compressBound(size); }

size_t compress(CodecState state, const uint8_t* in, size_t size, uint8_t* out, size_t out_size, std::string& why) {
  // ZSTD_compress2 writes the whole input as one finished frame; errors come back as size_t codes
  // that only ZSTD_isError tells apart from sizes.
  const size_t n = ZSTD_compress2(static_cast<ZSTD_CCtx*>(state), out, out_size, in, size);
  if (ZSTD_isError(n)) {
    why = ZSTD_getErrorName(n);
    return 0;
  }
  return n;
}

CodecState new_decompressor() { return ZSTD_createDCtx(); }
void free_decompressor(CodecState state) { ZSTD_freeDCtx(static_cast<ZSTD_DCtx*>(state)); }
// Only the session is reset: a half-read frame is dropped and parameters are kept, so the next
// inflate expects a frame header.
void restart(CodecState state) { ZSTD_DCtx_reset(static_cast<ZSTD_DCtx*>(state), ZSTD_reset_session_only); }

Inflated inflate(CodecState state, const uint8_t* in, size_t in_size, size_t& in_used, uint8_t* out, size_t out_size,
                 size_t& out_used, std::string& why) {
  // The buffers' positions start at the caller's counters, so zstd goes on where they stand and
  // the new positions are copied back.
  ZSTD_inBuffer source{in, in_size, in_used};
  ZSTD_outBuffer target{out, out_size, out_used};
  const size_t r = ZSTD_decompressStream(static_cast<ZSTD_DCtx*>(state), &target, &source);
  in_used = source.pos;
  out_used = target.pos;
  if (ZSTD_isError(r)) {
    why = ZSTD_getErrorName(r);
    return Inflated::Corrupted;
  }
  // A 0 result means a frame was fully decoded and flushed; any other value asks for more input or
  // room.
  return r == 0 ? Inflated::Done : Inflated::More;
}

}  // namespace

const Codec kZstdCodec = {
    .flags = 0,
    .name = "zstd",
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
