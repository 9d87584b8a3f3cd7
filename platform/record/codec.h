// The compressors of a recording's chunks: each chunk is one zstd frame
// (the Linux library) or one zlib stream (the Windows DLL, built without
// zstd). Each codec sits in a file of its own; the build chooses which one
// writes and which ones read (codecs_posix.cpp, codecs_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace record {

// The state of one compressor or decompressor, made and freed by its codec.
using CodecState = void*;

enum class Inflated {
  More,       // the frame goes on: more input, or more room for output
  Done,       // the frame is whole and its checksum holds
  Corrupted,  // the frame is no frame of this codec, or its checksum fails
};

struct Codec {
  uint16_t flags;    // the header's flags that name the codec
  const char* name;  // "zstd", "zlib"

  // A compressor; null when there is no memory for it.
  CodecState (*new_compressor)();
  void (*free_compressor)(CodecState state);
  // The most a chunk of size bytes takes compressed.
  size_t (*bound)(size_t size);
  // One chunk into one whole frame in out (bound(size) bytes long): its
  // size, or 0 with why set.
  size_t (*compress)(CodecState state, const uint8_t* in, size_t size, uint8_t* out, size_t out_size, std::string& why);

  CodecState (*new_decompressor)();
  void (*free_decompressor)(CodecState state);
  // Ready for a new frame.
  void (*restart)(CodecState state);
  // Decompresses from in (in_size bytes, in_used taken of them) into out
  // (out_size bytes, out_used filled). Corrupted sets why.
  Inflated (*inflate)(CodecState state, const uint8_t* in, size_t in_size, size_t& in_used, uint8_t* out,
                      size_t out_size, size_t& out_used, std::string& why);
};

extern const Codec kZstdCodec;
extern const Codec kZlibCodec;

// The codec this build writes with.
const Codec& writing_codec();
// The codec that reads chunks of the header's flags; null where this build
// reads none.
const Codec* reading_codec(uint16_t flags);

}  // namespace record
