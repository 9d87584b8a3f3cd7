// The writer's and the reader's quick paths for a Call, taken as the
// recording and replay libraries take them (a template per kind of
// register call): the tests and the fuzz target write and read through
// them beside add() and next().
#pragma once

#include "recording.h"

namespace quick_paths {

// A register call as the recording library writes it: the call the fold
// expects goes on it, any other to add_register().
template <record::Kind kind>
void add(record::Writer& writer, const record::Call& c, uint64_t (*now_us)()) {
  if (record::FoldSlot* s = writer.expects<kind>(c.a, c.b, c.c)) {
    if (const uint32_t miss = writer.took(s, c.result); miss != 0) writer.missed(s, miss);
    return;
  }
  writer.add_register(kind, c.a, c.b, c.c, c.result, now_us);
}

// False, with nothing written, for a call that is no register call or tick.
inline bool add_register(record::Writer& writer, const record::Call& c, uint64_t (*now_us)()) {
  using record::Kind;
  switch (c.kind) {
    case Kind::ReadByte: add<Kind::ReadByte>(writer, c, now_us); return true;
    case Kind::WriteByte: add<Kind::WriteByte>(writer, c, now_us); return true;
    case Kind::ReadWord: add<Kind::ReadWord>(writer, c, now_us); return true;
    case Kind::WriteWord: add<Kind::WriteWord>(writer, c, now_us); return true;
    case Kind::Tick: add<Kind::Tick>(writer, c, now_us); return true;
    default: return false;
  }
}

// The reader's answer inside a fold, as the replay library asks for it.
inline bool fold_answer(record::Reader& reader, const record::Call& c, int32_t& result) {
  using record::Kind;
  switch (c.kind) {
    case Kind::ReadByte: return reader.fold_answer<Kind::ReadByte>(c.a, c.b, c.c, result);
    case Kind::WriteByte: return reader.fold_answer<Kind::WriteByte>(c.a, c.b, c.c, result);
    case Kind::ReadWord: return reader.fold_answer<Kind::ReadWord>(c.a, c.b, c.c, result);
    case Kind::WriteWord: return reader.fold_answer<Kind::WriteWord>(c.a, c.b, c.c, result);
    case Kind::Tick: return reader.fold_answer<Kind::Tick>(c.a, c.b, c.c, result);
    default: return false;
  }
}

}  // namespace quick_paths
