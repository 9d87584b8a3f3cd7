// The recording reader on any bytes, and the writer and reader together.
// The first byte chooses:
//   0  the bytes are a recording file as it stands;
//   1  they are the contents of one chunk, compressed into a well-formed
//      file, so that the record decoder sees them past the checksum (a first
//      byte of 4, 10, ...: as a zlib stream, as the Windows library writes);
//   2  they are calls, written by the writer and read back: every call,
//      run, block, signal and the end come back as they went in, read
//      record by record and read as the replay library reads (inside a
//      fold by fold_answer()). A first byte of 5, 11, ...: the register
//      calls written as the recording library writes them (the fold's
//      slot first).
// The reader ends at the end record or with one line on what is wrong.
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_bytes.h"
#include "quick_paths.h"
#include "recording.h"

namespace {

using record::Call;
using record::Kind;

// Reads every record; aborts where the reader breaks its rules.
void read_all(std::vector<uint8_t> file) {
  record::Reader reader;
  if (reader.open(std::move(file))) {
    record::Record r;
    uint64_t calls = 0;
    while (reader.next(r)) {
      if (r.first != calls + 1) std::abort();
      if (r.call.kind <= Kind::Tick && r.signal == 0) {
        if (r.count < 1) std::abort();
        calls += r.count;
        unsigned sum = 0;  // every block byte is there to read
        for (size_t i = 0; i < record::block_bytes(r.call); ++i) sum += r.block[i];
        if (sum > 255u * record::block_bytes(r.call)) std::abort();
        if (record::call_line(r.call).empty()) std::abort();
      }
    }
    if (reader.ended()) {
      if (reader.status() != record::ReadStatus::Ok || reader.calls() != calls) std::abort();
      return;
    }
  }
  if (reader.status() == record::ReadStatus::Ok) std::abort();
  if (reader.what().empty() || reader.what().find('\n') != std::string::npos) std::abort();
}

std::vector<uint8_t> header(bool zlib) {
  const std::string info = "program=fuzz\n";
  std::vector<uint8_t> file(record::kMagic, record::kMagic + sizeof record::kMagic);
  const uint8_t flags = zlib ? record::kFlagZlib : 0;
  const uint8_t rest[8] = {record::kVersion, 0, flags, 0, static_cast<uint8_t>(info.size()), 0, 0, 0};
  file.insert(file.end(), rest, rest + 8);
  file.insert(file.end(), info.begin(), info.end());
  return file;
}

void one_chunk(const uint8_t* data, size_t size, bool zlib) {
  std::vector<uint8_t> file = header(zlib);
  size_t n = 0;
  std::vector<uint8_t> frame;
  if (zlib) {  // as the Windows library writes it
    uLongf bound = compressBound(static_cast<uLong>(size));
    frame.resize(bound);
    if (compress2(frame.data(), &bound, data, static_cast<uLong>(size), Z_DEFAULT_COMPRESSION) != Z_OK) std::abort();
    n = bound;
  } else {
    frame.resize(ZSTD_compressBound(size));
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    n = ZSTD_compress2(cctx, frame.data(), frame.size(), data, size);
    ZSTD_freeCCtx(cctx);
    if (ZSTD_isError(n)) std::abort();
  }
  file.insert(file.end(), frame.begin(), frame.begin() + static_cast<ptrdiff_t>(n));
  read_all(std::move(file));
}

// A call from the bytes: few distinct values, so that runs come often.
Call next_call(fuzz::Bytes& in, std::vector<uint8_t>& block) {
  Call c;
  c.kind = static_cast<Kind>(in.u8() % 11);
  const uint8_t v = in.u8();
  c.a = 0xD000 + (v & 1) * 0x100;
  c.b = v >> 1 & 7;
  c.c = (v & 0x10) != 0 ? in.i32() : v >> 5;
  c.result = (v & 0x20) != 0 ? in.i32() : v >> 6;
  c.null = (v & 0xC0) == 0xC0 && (c.kind == Kind::OpenDriver || c.kind == Kind::StartDriver ||
                                  c.kind == Kind::ReadByteBlock || c.kind == Kind::ReadWordBlock);
  c.out = c.a;
  for (int32_t& slot : c.table) slot = -1;
  if (c.kind == Kind::WriteByte || c.kind == Kind::WriteWord) c.result = 0;  // a write answers nothing
  if (c.kind == Kind::ReadByteBlock || c.kind == Kind::ReadWordBlock) {
    c.c = v % 6 - 1;
    c.result = 0;
    block.resize(record::block_bytes(c));
    for (uint8_t& b : block) b = in.u8();
  }
  return c;
}

uint64_t g_clock = 0;
uint64_t clock_us() { return g_clock += 3; }

bool is_register(Kind kind) { return (kind >= Kind::ReadByte && kind <= Kind::WriteWord) || kind == Kind::Tick; }

void add_call(record::Writer& writer, const Call& c, const void* block, bool quick) {
  if (!quick || !quick_paths::add_register(writer, c, clock_us)) writer.add(c, block, clock_us);
}

struct Sent {
  Call call;
  std::vector<uint8_t> block;
  int signal;  // a signal record: its number, negative for the program's own
};

// Reads the recording as the replay library does: a record from next()
// answers its calls; once answered inside a fold, resume_quick(), and
// fold_answer() answers what follows where it can, next() the rest. Every
// answer must be the one written, and the reader's counts the calls
// answered (and those of a record read ahead).
void replay_all(record::Reader& reader, const std::vector<Sent>& sent) {
  record::Record rec;
  uint64_t left = 0;
  bool used_up = false;
  uint64_t answered = 0;
  uint64_t quick = 0;
  const auto advance = [&] {
    if (!reader.next(rec)) std::abort();
    left = rec.count;
  };
  const auto take_record = [&] {
    if (!used_up) return;
    used_up = false;
    advance();
  };
  const auto ahead = [&]() -> uint64_t {
    return !used_up && rec.signal == 0 && rec.call.kind <= Kind::Tick ? left : 0;
  };
  advance();
  for (const Sent& s : sent) {
    if (s.signal != 0) {
      take_record();
      if (rec.signal == 0 || (rec.own ? -rec.signal : rec.signal) != s.signal ||
          !record::same_request(rec.call, s.call))
        std::abort();
      advance();
      continue;
    }
    ++answered;
    int32_t result = 0;
    if (is_register(s.call.kind) && quick_paths::fold_answer(reader, s.call, result)) {
      ++quick;
      if (result != s.call.result) std::abort();
    } else {
      take_record();
      if (rec.signal != 0 || !record::same_call(rec.call, s.call)) std::abort();
      if (record::block_bytes(rec.call) != s.block.size()) std::abort();
      if (!s.block.empty() && std::memcmp(s.block.data(), rec.block, s.block.size()) != 0) std::abort();
      if (--left == 0) {
        if (reader.in_fold()) {
          used_up = true;
          reader.resume_quick();
        } else {
          advance();
        }
      }
    }
    if (reader.calls() != answered + ahead() || reader.quick_answered() != quick) std::abort();
  }
  take_record();
  if (rec.call.kind != Kind::End || !reader.ended() || reader.calls() != answered) std::abort();
}

void round_trip(const uint8_t* data, size_t size, bool quick) {
  static const std::string path = "/tmp/recording_fuzz-" + std::to_string(getpid()) + ".regrec";
  fuzz::Bytes in(data, size);
  std::vector<Sent> sent;
  {
    record::Writer writer;
    if (!writer.open(path, {{"program", "fuzz"}})) return;
    while (!in.empty() && sent.size() < 4096) {
      std::vector<uint8_t> block;
      Call c = next_call(in, block);
      const uint8_t then = in.u8();
      if (then == 0xFF) {  // a signal during this call or between calls
        const int sig = 1 + in.u8() % 31;
        if ((sig & 1) != 0) c = Call{.kind = Kind::Signal};  // between calls: no call to name
        const bool own = c.kind == Kind::Signal && (sig & 2) != 0;
        writer.add_signal(sig, c, clock_us(), own);
        sent.push_back({c, {}, own ? -sig : sig});
        continue;
      }
      add_call(writer, c, block.data(), quick);
      sent.push_back({c, block, 0});
      if (then == 0xFE) {  // a loop: the last 1 to 4 register calls again, each answer counting by a step of its own
        const unsigned period = 1 + in.u8() % 4u;
        const unsigned laps = in.u8();
        uint32_t step[4];
        for (uint32_t& v : step) v = static_cast<uint32_t>(static_cast<int8_t>(in.u8()));
        if (sent.size() < period) continue;
        bool registers = true;
        for (size_t k = sent.size() - period; k < sent.size(); ++k)
          registers = registers && sent[k].signal == 0 && is_register(sent[k].call.kind);
        for (unsigned lap = 0; registers && lap < laps && sent.size() < 4096; ++lap) {
          for (unsigned k = 0; k < period; ++k) {
            Call x = sent[sent.size() - period].call;
            if (x.kind != Kind::WriteByte && x.kind != Kind::WriteWord)
              x.result = static_cast<int32_t>(static_cast<uint32_t>(x.result) + step[k]);
            add_call(writer, x, nullptr, quick);
            sent.push_back({x, {}, 0});
          }
        }
      }
    }
    writer.finish(clock_us());
    if (!writer.error().empty()) std::abort();
  }
  record::Reader reader;
  record::Reader replay;
  if (!reader.open_file(path) || !replay.open_file(path)) std::abort();
  unlink(path.c_str());
  replay_all(replay, sent);
  record::Record r;
  size_t at = 0;
  while (reader.next(r) && r.call.kind != Kind::End) {
    if (r.signal != 0) {
      if (at >= sent.size() || sent[at].signal != (r.own ? -r.signal : r.signal) ||
          !record::same_request(sent[at].call, r.call))
        std::abort();
      ++at;
      continue;
    }
    for (uint64_t k = 0; k < r.count; ++k, ++at) {
      if (at >= sent.size() || sent[at].signal != 0 || !record::same_call(sent[at].call, r.call)) std::abort();
      const std::vector<uint8_t>& block = sent[at].block;
      if (record::block_bytes(r.call) != block.size()) std::abort();
      if (!block.empty() && std::memcmp(block.data(), r.block, block.size()) != 0) std::abort();
    }
  }
  if (!reader.ended() || at != sent.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  switch (data[0] % 3) {
    case 0: read_all(std::vector<uint8_t>(data + 1, data + size)); break;
    case 1: one_chunk(data + 1, size - 1, (data[0] / 3) % 2 == 1); break;
    default: round_trip(data + 1, size - 1, (data[0] / 3) % 2 == 1); break;
  }
  return 0;
}
