#include "recording.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstring>

#include "codec.h"
#include "input.h"

namespace record {

namespace {

constexpr uint8_t kRunFlag = 0x80;
constexpr uint8_t kNullFlag = 0x40;
constexpr uint8_t kKindMask = 0x3F;
constexpr uint8_t kNoCall = 0xFF;
constexpr uint8_t kOwnSignal = 0xFE;  // between calls, raised by the program itself
// A chunk is compressed once one of its columns holds this much.
constexpr size_t kChunkBytes = 4u << 20;
// Room for any record but a block read's contents.
constexpr size_t kRecordRoom = 256;
// More than any program makes; a larger count is a corrupted file.
constexpr uint64_t kMaxCount = 1ull << 48;

bool is_call(Kind kind) { return static_cast<uint8_t>(kind) <= static_cast<uint8_t>(Kind::Tick); }
bool is_block(Kind kind) { return kind == Kind::ReadByteBlock || kind == Kind::ReadWordBlock; }
bool has_null(Kind kind) { return kind == Kind::OpenDriver || kind == Kind::StartDriver || is_block(kind); }

void put_le(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t get_le(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t{p[i]} << (8 * i);
  return v;
}

// A bounded cursor over a column; any overrun or overlong number sets bad.
struct Cursor {
  const uint8_t* p;
  size_t at;
  size_t end;
  bool bad = false;

  uint8_t byte() {
    if (at >= end) {
      bad = true;
      return 0;
    }
    return p[at++];
  }
  uint64_t varint() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t b = byte();
      v |= uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80) == 0) return v;
    }
    bad = true;
    return 0;
  }
  int32_t u32() {
    const uint64_t v = varint();
    if (v > 0xFFFFFFFFu) bad = true;
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  }
  int32_t signed32() {
    const uint64_t v = varint();
    if (v > 0xFFFFFFFFu) bad = true;
    const uint32_t u = static_cast<uint32_t>(v);
    return static_cast<int32_t>((u >> 1) ^ (0u - (u & 1)));
  }
};

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char text[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

unsigned hex(int32_t v) { return static_cast<unsigned>(v); }

std::string table_text(const Call& call) {
  std::string text = " [";
  for (int i = 0; i < kSlots; ++i) {
    const int32_t v = call.table[i];
    text += (i > 0 ? " " : "") + (v < 0 ? format("%d", v) : format("0x%x", hex(v)));
  }
  return text + "]";
}

}  // namespace

bool same_request(const Call& x, const Call& y) {
  if (x.kind != y.kind || x.null != y.null) return false;
  switch (x.kind) {
    case Kind::StartDriver:
    case Kind::ReadByte:
    case Kind::ReadWord: return x.a == y.a && x.b == y.b;
    case Kind::StopDriver: return x.a == y.a;
    case Kind::WriteByte:
    case Kind::WriteWord:
    case Kind::ReadByteBlock:
    case Kind::ReadWordBlock: return x.a == y.a && x.b == y.b && x.c == y.c;
    default: return true;
  }
}

bool same_call(const Call& x, const Call& y) {
  if (!same_request(x, y) || x.result != y.result) return false;
  if (x.kind == Kind::OpenDriver && !x.null) return std::memcmp(x.table, y.table, sizeof x.table) == 0;
  if (x.kind == Kind::StartDriver && !x.null) return x.out == y.out;
  return true;
}

size_t block_bytes(const Call& call) {
  if (!is_block(call.kind) || call.null || call.c <= 0) return 0;
  return static_cast<size_t>(call.c) * (call.kind == Kind::ReadWordBlock ? 2 : 1);
}

const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::OpenDriver: return "Open_Driver";
    case Kind::StartDriver: return "Start_Driver";
    case Kind::StopDriver: return "Stop_Driver";
    case Kind::CloseDriver: return "Close_Driver";
    case Kind::ReadByte: return "ReadByte";
    case Kind::WriteByte: return "WriteByte";
    case Kind::ReadWord: return "ReadWord";
    case Kind::WriteWord: return "WriteWord";
    case Kind::ReadByteBlock: return "ReadByteBlock";
    case Kind::ReadWordBlock: return "ReadWordBlock";
    case Kind::Tick: return "Regio_Tick_ms";
    case Kind::Signal: return "signal";
    case Kind::End: return "end";
    case Kind::Fold: return "fold";
  }
  return "?";
}

std::string request_text(const Call& call) {
  const char* name = kind_name(call.kind);
  const char* null = call.null ? ", NULL" : "";
  switch (call.kind) {
    case Kind::OpenDriver: return format("%s(%s)", name, call.null ? "NULL" : "");
    case Kind::StartDriver: return format("%s(%d, %d%s)", name, call.a, call.b, null);
    case Kind::StopDriver: return format("%s(0x%x)", name, hex(call.a));
    case Kind::ReadByte:
    case Kind::ReadWord: return format("%s(0x%x, 0x%02x)", name, hex(call.a), hex(call.b));
    case Kind::WriteByte:
    case Kind::WriteWord: return format("%s(0x%x, 0x%02x, 0x%x)", name, hex(call.a), hex(call.b), hex(call.c));
    case Kind::ReadByteBlock:
    case Kind::ReadWordBlock: return format("%s(0x%x, 0x%02x, %d%s)", name, hex(call.a), hex(call.b), call.c, null);
    default: return format("%s()", name);
  }
}

std::string call_line(const Call& call) {
  const std::string asked = request_text(call);
  switch (call.kind) {
    case Kind::OpenDriver:
      if (call.result == 0 && !call.null) return asked + " = 0" + table_text(call);
      return asked + format(" = %d", call.result);
    case Kind::StartDriver:
      if (call.result == 0 && !call.null) return asked + format(" = 0 io_base=0x%x", hex(call.out));
      return asked + format(" = %d", call.result);
    case Kind::StopDriver:
    case Kind::CloseDriver: return asked + format(" = %d", call.result);
    case Kind::ReadByte: return asked + format(" = 0x%02x", hex(call.result));
    case Kind::ReadWord: return asked + format(" = 0x%04x", hex(call.result));
    case Kind::Tick: return asked + format(" = %u", hex(call.result));
    default: return asked;
  }
}

// ---------------------------------------------------------------- Writer

Writer::~Writer() {
  if (file_ != nullptr) std::fclose(file_);
  if (codec_ != nullptr) codec_->free_compressor(cctx_);
}

bool Writer::open(const std::string& path, const std::vector<std::pair<std::string, std::string>>& info) {
  path_ = path;
  std::string text;
  for (const auto& [key, value] : info) text += key + "=" + value + "\n";
  if (text.size() > kMaxInfo) text.resize(kMaxInfo);
  codec_ = &writing_codec();
  cctx_ = codec_->new_compressor();
  if (cctx_ == nullptr) {
    error_ = "no memory for the compressor";
    return false;
  }
  for (Column* c : {&records_, &times_, &values_}) c->bytes.grow(kChunkBytes + kRecordRoom);
  chunk_.grow(3 * (kChunkBytes + kRecordRoom) + 32);
  out_.grow(codec_->bound(chunk_.size));
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error_ = std::strerror(errno);
    return false;
  }
  std::vector<uint8_t> header(kMagic, kMagic + sizeof kMagic);
  put_le(header, kVersion, 2);
  put_le(header, codec_->flags, 2);
  put_le(header, text.size(), 4);
  header.insert(header.end(), text.begin(), text.end());
  // On disk at once: a run killed before its first chunk leaves a file that
  // says it is a recording, cut short.
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size() || std::fflush(file_) != 0) {
    fail(std::strerror(errno));
    return false;
  }
  return true;
}

void Writer::fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  end_fold();  // the calls go on unrecorded, into no fold
}

void History::after_fold(const FoldSlot* slots, unsigned period, uint64_t calls) {
  const uint64_t had = size;
  for (unsigned k = kMaxPeriod; k >= 1; --k) {  // the oldest first
    const auto slot = static_cast<unsigned>((calls + period * uint64_t{kMaxPeriod} - k) % period);
    last[(at + kMaxPeriod - k) % kMaxPeriod] = slots[slot].slot;
  }
  size = static_cast<unsigned>(std::min<uint64_t>(kMaxPeriod, had + calls));
}

namespace {

// The last tick a fold of `calls` calls answered, if it answered one: the
// tick the next tick record counts from.
void take_last_tick(const FoldSlot* fold, unsigned period, uint64_t calls, int32_t& last_tick) {
  for (unsigned k = 1; k <= period && k <= calls; ++k) {
    const Slot& s = fold[(calls + period * uint64_t{kMaxPeriod} - k) % period].slot;
    if (s.kind == Kind::Tick) {
      last_tick = s.result;
      return;
    }
  }
}

}  // namespace

// A register call or tick that expects() did not match: it goes on the
// fold at hand where it asks what the fold's next call asked (a caller
// without expects()); else the fold ends, and the call starts another one
// where it asks what a call of the history asked (the one furthest back:
// a loop that reads one register twice, as the low and the high byte of a
// word, repeats four calls, not the one before), else it is a record of
// its own.
void Writer::add_register(Kind kind, int32_t a, int32_t b, int32_t c, int32_t result, uint64_t (*now_us)()) {
  if (file_ == nullptr) return;
  Slot slot = as_recorded(Slot{kind, a, b, c, result});
  if (kind == Kind::WriteByte || kind == Kind::WriteWord) slot.result = 0;
  const Slot& next = next_->slot;
  if (next.kind == slot.kind && next.a == slot.a && next.b == slot.b && next.c == slot.c) {
    FoldSlot* const s = next_;
    if (const uint32_t miss = took(s, slot.result); miss != 0) missed(s, miss);
    return;
  }
  if (fold_period_ != 0) flush_fold();
  for (unsigned period = history_.size; period >= 1; --period) {
    const Slot& back = history_.back(period);
    if (back.kind != slot.kind || back.a != slot.a || back.b != slot.b || back.c != slot.c) continue;
    for (unsigned k = 0; k < period; ++k) fold_[k] = FoldSlot{.slot = history_.back(period - k)};
    start_fold(period);
    fold_calls_ = 0;
    fold_changes_ = 0;
    fold_changed_at_ = 0;
    fold_time_ = stamp(slot.kind, now_us);
    if (const uint32_t miss = took(&fold_[0], slot.result); miss != 0) missed(&fold_[0], miss);
    return;
  }
  ++calls_;
  const Call call{.kind = slot.kind, .a = slot.a, .b = slot.b, .c = slot.c, .result = slot.result};
  encode(call, stamp(slot.kind, now_us), nullptr);
  history_.push(slot);
  chunk_if_full();
}

// A change that fills the value column: the calls of the fold since the
// change before and the miss (zigzag), then the chunk.
void Writer::fold_change(uint64_t unchanged, uint32_t zigzag) {
  if (file_ == nullptr) return;
  values_.varint(unchanged);
  values_.varint(zigzag);
  if (values_.used >= kChunkBytes) {
    flush_fold();
    write_chunk();
  }
}

// The fold's pattern is in fold_; its first call comes next.
void Writer::start_fold(unsigned period) {
  fold_period_ = period;
  for (unsigned k = 0; k < period; ++k) fold_[k].next = &fold_[(k + 1) % period];
  next_ = &fold_[0];
}

void Writer::end_fold() {
  fold_period_ = 0;
  next_ = &no_fold_;
}

void Writer::flush_fold() {
  if (fold_period_ == 0) return;
  const unsigned period = fold_period_;
  end_fold();
  calls_ += fold_calls_;
  take_last_tick(fold_, period, fold_calls_, last_tick_);
  records_.byte(static_cast<uint8_t>(Kind::Fold));
  records_.byte(static_cast<uint8_t>(period));
  records_.varint(fold_calls_);
  records_.varint(fold_changes_);
  put_time(fold_time_);
  history_.after_fold(fold_, period, fold_calls_);
  chunk_if_full();
}

// The clock costs more than a call on the bench: a record of a register
// call takes the time stamp of the record before unless it is the fourth
// since the clock was read (a control call, block read or tick reads it).
uint64_t Writer::stamp(Kind kind, uint64_t (*now_us)()) {
  const bool cheap = kind >= Kind::ReadByte && kind <= Kind::WriteWord;
  if (cheap && ++unstamped_ < 4) return last_stamp_;
  unstamped_ = 0;
  return last_stamp_ = now_us();
}

void Writer::put_time(uint64_t time_us) {
  times_.varint(time_us > last_time_ ? time_us - last_time_ : 0);
  last_time_ = std::max(last_time_, time_us);
}

void Writer::chunk_if_full() {
  if (records_.used >= kChunkBytes || times_.used >= kChunkBytes) write_chunk();
}

void Writer::add(const Call& call, const void* block, uint64_t (*now_us)()) {
  if (file_ == nullptr) return;
  if ((call.kind >= Kind::ReadByte && call.kind <= Kind::WriteWord) || call.kind == Kind::Tick) {
    add_register(call.kind, call.a, call.b, call.c, call.result, now_us);
    return;
  }
  ++calls_;
  flush_fold();
  history_.clear();
  if (block_bytes(call) > kMaxColumn / 2) {
    fail("a block read too large to record");
    return;
  }
  encode(call, stamp(call.kind, now_us), block);
  chunk_if_full();
}

void Writer::encode(const Call& call, uint64_t time_us, const void* block) {
  Column& r = records_;
  r.room(kRecordRoom + block_bytes(call));
  uint8_t tag = static_cast<uint8_t>(call.kind);
  if (call.null && has_null(call.kind)) tag |= kNullFlag;
  r.byte(tag);
  const auto u32 = [&r](int32_t v) { r.varint(static_cast<uint32_t>(v)); };
  const auto signed32 = [&r](int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    r.varint((u << 1) ^ (v < 0 ? 0xFFFFFFFFu : 0u));
  };
  switch (call.kind) {
    case Kind::OpenDriver:
      signed32(call.result);
      if (!call.null)
        for (int32_t v : call.table) signed32(v);
      break;
    case Kind::StartDriver:
      signed32(call.a);
      signed32(call.b);
      signed32(call.result);
      if (!call.null) u32(call.out);
      break;
    case Kind::StopDriver:
      u32(call.a);
      signed32(call.result);
      break;
    case Kind::CloseDriver: signed32(call.result); break;
    case Kind::ReadByte:
    case Kind::ReadWord:
      u32(call.a);
      u32(call.b);
      u32(call.result);
      break;
    case Kind::WriteByte:
    case Kind::WriteWord:
      u32(call.a);
      u32(call.b);
      u32(call.c);
      break;
    case Kind::ReadByteBlock:
    case Kind::ReadWordBlock: {
      u32(call.a);
      u32(call.b);
      signed32(call.c);
      const size_t n = block_bytes(call);
      if (call.kind == Kind::ReadByteBlock || n == 0) {
        if (n > 0) std::memcpy(r.bytes.data() + r.used, block, n);
        r.used += n;
      } else {  // words little endian, whatever the machine
        const auto* words = static_cast<const uint16_t*>(block);
        for (size_t i = 0; i < n / 2; ++i) {
          r.byte(static_cast<uint8_t>(words[i]));
          r.byte(static_cast<uint8_t>(words[i] >> 8));
        }
      }
      break;
    }
    case Kind::Tick:
      signed32(static_cast<int32_t>(static_cast<uint32_t>(call.result) - static_cast<uint32_t>(last_tick_)));
      last_tick_ = call.result;
      break;
    default: break;
  }
  put_time(time_us);
}

void Writer::add_signal(int sig, const Call& during, uint64_t time_us, bool own) {
  if (file_ == nullptr) return;
  flush_fold();
  history_.clear();
  records_.byte(static_cast<uint8_t>(Kind::Signal));
  records_.varint(static_cast<uint32_t>(sig));
  if (during.kind == Kind::Signal) {
    records_.byte(own ? kOwnSignal : kNoCall);
  } else {
    records_.byte(static_cast<uint8_t>(during.kind));
    records_.byte(during.null ? 1 : 0);
    records_.varint(static_cast<uint32_t>(during.a));
    records_.varint(static_cast<uint32_t>(during.b));
    records_.varint(static_cast<uint32_t>(during.c));
  }
  put_time(time_us);
  chunk_if_full();
}

void Writer::finish(uint64_t time_us) {
  if (file_ == nullptr) return;
  flush_fold();
  records_.byte(static_cast<uint8_t>(Kind::End));
  records_.varint(calls_);
  put_time(time_us);
  write_chunk();
  if (file_ != nullptr && std::fclose(file_) != 0) error_ = std::strerror(errno);
  file_ = nullptr;
}

// The chunk: the three lengths, then the columns, compressed into one frame.
// The buffers were made at open(): a chunk written as a signal ends the
// program allocates nothing that is not there already.
void Writer::write_chunk() {
  if (file_ == nullptr || (records_.used == 0 && times_.used == 0 && values_.used == 0)) return;
  uint8_t lengths[32];
  size_t lengths_used = 0;
  for (const size_t n : {records_.used, times_.used, values_.used}) {
    uint64_t v = n;
    for (; v >= 0x80; v >>= 7) lengths[lengths_used++] = static_cast<uint8_t>(v | 0x80);
    lengths[lengths_used++] = static_cast<uint8_t>(v);
  }
  const size_t size = lengths_used + records_.used + times_.used + values_.used;
  if (chunk_.size < size) {  // a large block read
    chunk_.grow(size);
    out_.grow(codec_->bound(size));
  }
  uint8_t* p = chunk_.data();
  std::memcpy(p, lengths, lengths_used);
  p += lengths_used;
  for (const Column* c : {&records_, &times_, &values_}) {
    if (c->used > 0) std::memcpy(p, c->bytes.data(), c->used);
    p += c->used;
  }
  records_.used = times_.used = values_.used = 0;
  std::string why;
  const size_t n = codec_->compress(cctx_, chunk_.data(), size, out_.data(), out_.size, why);
  if (n == 0) {
    fail(why);
    return;
  }
  if (std::fwrite(out_.data(), 1, n, file_) != n || std::fflush(file_) != 0) fail(std::strerror(errno));
}

// ---------------------------------------------------------------- Reader

Reader::~Reader() {
  if (codec_ != nullptr) codec_->free_decompressor(dctx_);
  if (in_ != nullptr) std::fclose(in_);
}

bool Reader::fault(ReadStatus status, const std::string& why) {
  if (status_ == ReadStatus::Ok) {
    status_ = status;
    what_ = why;
  }
  return false;
}

bool Reader::open_file(const std::string& path) {
  in_ = std::fopen(path.c_str(), "rb");
  if (in_ == nullptr)
    return fault(ReadStatus::NotRecording, "cannot read the recording (" + std::string(std::strerror(errno)) + ")");
  input_.clear();
  pos_ = 0;
  return open_header();
}

bool Reader::open(std::vector<uint8_t> file) {
  input_ = std::move(file);
  pos_ = 0;
  return open_header();
}

// More input after what is at hand: false at the end of the file (or of
// the bytes given), or at a read error (read_error_ set).
bool Reader::fill() {
  if (in_ == nullptr || at_end_ || read_error_ != 0) return false;
  input_.erase(input_.begin(), input_.begin() + static_cast<ptrdiff_t>(pos_));
  pos_ = 0;
  const size_t have = input_.size();
  input_.resize(have + kInputBytes);
  bool error = false;
  const size_t n = read_some(in_, input_.data() + have, kInputBytes, error);
  input_.resize(have + n);
  if (error) read_error_ = errno != 0 ? errno : EIO;
  if (n == 0) at_end_ = true;
  return n > 0;
}

// Exactly n bytes at the reading position; false where the input ends first.
bool Reader::take(size_t n, std::vector<uint8_t>& out) {
  while (input_.size() - pos_ < n)
    if (!fill()) return false;
  out.assign(input_.begin() + static_cast<ptrdiff_t>(pos_), input_.begin() + static_cast<ptrdiff_t>(pos_ + n));
  pos_ += n;
  return true;
}

bool Reader::unreadable() {
  return fault(ReadStatus::NotRecording, "cannot read the recording (" + std::string(std::strerror(read_error_)) + ")");
}

bool Reader::open_header() {
  std::vector<uint8_t> head;
  if (!take(kHeaderSize, head)) {
    if (read_error_ != 0) return unreadable();
    return fault(ReadStatus::NotRecording, "not a recording of driver calls");
  }
  if (std::memcmp(head.data(), kMagic, sizeof kMagic) != 0)
    return fault(ReadStatus::NotRecording, "not a recording of driver calls");
  const auto version = static_cast<uint16_t>(get_le(&head[8], 2));
  const auto info_size = static_cast<uint32_t>(get_le(&head[12], 4));
  if (version > kVersion)
    return fault(ReadStatus::NewerVersion, "a recording of format version " + std::to_string(version) +
                                               "; this program reads version " + std::to_string(kVersion));
  version_ = version;
  std::vector<uint8_t> info;
  if (version == 0 || info_size > kMaxInfo) return fault(ReadStatus::NotRecording, "not a recording of driver calls");
  if (!take(info_size, info)) {
    if (read_error_ != 0) return unreadable();
    return fault(ReadStatus::NotRecording, "not a recording of driver calls");
  }
  const std::string text(info.begin(), info.end());
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) info_.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    at = end + 1;
  }
  const auto flags = static_cast<uint16_t>(get_le(&head[10], 2));
  if ((flags & ~kFlagZlib) != 0) return fault(ReadStatus::NotRecording, "not a recording of driver calls");
  flags_ = flags;
  codec_ = reading_codec(flags);
  if (codec_ == nullptr) return true;  // said at the first chunk
  dctx_ = codec_->new_decompressor();
  if (dctx_ == nullptr) return fault(ReadStatus::Corrupted, "no memory for the decompressor");
  return true;
}

std::string Reader::info_value(const std::string& key) const {
  for (const auto& [k, v] : info_)
    if (k == key) return v;
  return "";
}

// The next chunk: compressed on its own, so that a fault is found before
// any of its calls is used. Its two lengths come first and are checked
// against the format's limit before anything is allocated for it; a frame
// that holds more than they say is corrupted. The compressed bytes are
// read as they are needed, so an endless file is read in bounded memory.
bool Reader::load_chunk() {
  const std::string after = "after call " + std::to_string(calls_);
  const auto cut_short = [&] {
    if (read_error_ != 0)
      return fault(ReadStatus::CutShort,
                   "cannot read the recording (" + std::string(std::strerror(read_error_)) + ") " + after);
    return fault(ReadStatus::CutShort, "the recording is cut short " + after);
  };
  const auto corrupted = [&](const std::string& why) {
    return fault(ReadStatus::Corrupted, "the recording is corrupted " + after + " (" + why + ")");
  };
  if (pos_ == input_.size() && !fill()) return cut_short();
  if (codec_ == nullptr)
    return fault(ReadStatus::NotRecording, std::string("a recording in ") + (flags_ == 0 ? "zstd" : "other") +
                                               " chunks, which this build cannot read " + after);
  codec_->restart(dctx_);
  // Inflates into out[0, size) from filled on; Done, Corrupted, or More
  // with the output full.
  std::string why;
  bool cut = false;
  const auto inflate = [&](uint8_t* out, size_t size, size_t& filled) {
    for (;;) {
      const Inflated r = codec_->inflate(dctx_, input_.data(), input_.size(), pos_, out, size, filled, why);
      if (r != Inflated::More || filled == size) return r;
      if (pos_ == input_.size() && !fill()) {
        cut = true;
        return Inflated::More;
      }
    }
  };
  // The lengths (two in version 1, three since): at most 10 bytes each.
  const int columns = version_ >= 2 ? 3 : 2;
  uint8_t head[30];
  size_t head_filled = 0;
  Inflated r = Inflated::More;
  uint64_t length[3] = {};
  bool bad = true;
  for (;;) {
    r = inflate(head, head_filled + 1, head_filled);  // a byte at a time: no more than the lengths
    if (r == Inflated::Corrupted) return corrupted(why);
    if (cut) return cut_short();
    Cursor lengths{head, 0, head_filled};
    for (int i = 0; i < columns; ++i) length[i] = lengths.varint();
    bad = lengths.bad;
    if (!bad || r == Inflated::Done || head_filled == sizeof head) break;
  }
  if (bad || length[0] > kMaxColumn || length[1] > kMaxColumn || length[2] > kMaxColumn)
    return corrupted("chunk lengths");
  const size_t size = head_filled + static_cast<size_t>(length[0] + length[1] + length[2]);
  chunk_.resize(size);
  std::memcpy(chunk_.data(), head, head_filled);
  size_t filled = head_filled;
  if (r != Inflated::Done) r = inflate(chunk_.data(), size, filled);
  if (r == Inflated::Corrupted) return corrupted(why);
  if (cut) return cut_short();
  if (r != Inflated::Done) {  // the lengths are filled: the frame must end here
    uint8_t spare = 0;
    size_t more = 0;
    r = inflate(&spare, 1, more);
    if (r == Inflated::Corrupted) return corrupted(why);
    if (more != 0) return corrupted("chunk lengths");
    if (cut) return cut_short();
  }
  if (filled != size) return corrupted("chunk lengths");
  return split_chunk(after);
}

bool Reader::split_chunk(const std::string& after) {
  Cursor c{chunk_.data(), 0, chunk_.size()};
  const uint64_t records = c.varint();
  const uint64_t times = c.varint();
  const uint64_t values = version_ >= 2 ? c.varint() : 0;
  if (c.bad || records > kMaxColumn || times > kMaxColumn || values > kMaxColumn ||
      c.at + records + times + values != chunk_.size())
    return fault(ReadStatus::Corrupted, "the recording is corrupted " + after + " (chunk lengths)");
  rec_ = c.at;
  rec_end_ = time_ = rec_ + static_cast<size_t>(records);  // all within the chunk
  time_end_ = value_ = time_ + static_cast<size_t>(times);
  value_end_ = value_ + static_cast<size_t>(values);
  return true;
}

bool Reader::next(Record& record) {
  sync_quick();
  quick_ = false;
  if (status_ != ReadStatus::Ok || ended_) return false;
  if (fold_left_ > 0) return next_of_fold(record);
  while (rec_ == rec_end_) {
    if (time_ != time_end_ || value_ != value_end_)
      return fault(ReadStatus::Corrupted,
                   "the recording is corrupted after call " + std::to_string(calls_) + " (time stamps or answers)");
    if (!load_chunk()) return false;
  }
  return decode(record);
}

// The next change of the fold's answers from the value column.
bool Reader::take_change() {
  Cursor v{chunk_.data(), value_, value_end_};
  unchanged_ = v.varint();
  const uint64_t zigzag = v.varint();
  if (v.bad || zigzag > 0xFFFFFFFFu || unchanged_ > fold_left_)
    return fault(ReadStatus::Corrupted,
                 "the recording is corrupted after call " + std::to_string(calls()) + " (a fold's answers)");
  const auto u = static_cast<uint32_t>(zigzag);
  change_ = (u >> 1) ^ (0u - (u & 1));
  value_ = v.at;
  --fold_changes_left_;
  change_ready_ = true;
  return true;
}

// The calls fold_answer() answered, counted into the fold's.
void Reader::sync_quick() {
  const uint64_t taken = quick_set_ - quick_left_;
  fold_left_ -= taken;
  if (change_ready_) unchanged_ -= taken;
  quick_answered_ += taken;
  quick_left_ = quick_set_ = 0;
}

// The calls fold_answer() may answer as the slots expect: up to the next
// change or the fold's last call.
void Reader::set_quick() {
  quick_left_ = quick_set_ = change_ready_ ? std::min(unchanged_, fold_left_ - 1) : fold_left_ - 1;
}

// fold_answer() answers the fold at hand, but its last call. Version 2
// counts the calls between changes otherwise: its folds go by next().
void Reader::resume_quick() {
  sync_quick();
  quick_ = version_ >= 3 && fold_left_ > 1 && status_ == ReadStatus::Ok;
  if (quick_) set_quick();
}

// The miss due at the fold's next call, added to its expected answer (and,
// from version 3, to the slot's steps); the miss after it read. False at
// a fault.
bool Reader::apply_miss(FoldSlot& s, uint32_t& answer) {
  answer += change_;
  if (version_ >= 3) take_step(s, s.step + change_, fold_total_ - fold_left_ + 1, fold_period_);
  change_ready_ = false;
  return fold_changes_left_ == 0 || take_change();
}

// fold_answer() at a call that asks what the fold's next call asked, and
// whose answer changes (else the fold's last call, which next() takes).
bool Reader::fold_answer_change(int32_t& result) {
  if (!quick_) return false;
  sync_quick();
  if (fold_left_ <= 1 || !change_ready_ || unchanged_ != 0) return false;
  FoldSlot& s = *at_;
  uint32_t answer = static_cast<uint32_t>(s.slot.result) + s.step;
  if (!apply_miss(s, answer)) return false;
  result = s.slot.result = static_cast<int32_t>(answer);
  at_ = s.next;
  --fold_left_;
  ++quick_answered_;
  set_quick();
  return true;
}

// The next call of the fold at hand, with its answer as expected or changed.
bool Reader::next_of_fold(Record& record) {
  FoldSlot& s = *at_;
  const bool counted = version_ >= 3 || (s.slot.kind != Kind::WriteByte && s.slot.kind != Kind::WriteWord);
  uint32_t answer = static_cast<uint32_t>(s.slot.result) + s.step;
  if (counted && change_ready_) {
    if (unchanged_ == 0) {
      if (!apply_miss(s, answer)) return false;
    } else {
      --unchanged_;
    }
  }
  s.slot.result = static_cast<int32_t>(answer);
  record = Record{};
  record.call.kind = s.slot.kind;
  record.call.a = s.slot.a;
  record.call.b = s.slot.b;
  record.call.c = s.slot.c;
  record.call.result = s.slot.result;
  record.time_us = last_time_;
  at_ = s.next;
  --fold_left_;
  record.first = calls();
  if (fold_left_ == 0) {
    const uint64_t folded = fold_total_;
    calls_ += folded;
    fold_total_ = 0;
    if (change_ready_ || fold_changes_left_ > 0)
      return fault(ReadStatus::Corrupted,
                   "the recording is corrupted after call " + std::to_string(calls_) + " (a fold's answers)");
    take_last_tick(fold_, fold_period_, folded, last_tick_);
    history_.after_fold(fold_, fold_period_, folded);
  }
  return true;
}

bool Reader::decode(Record& record) {
  const auto corrupted = [this](const char* why) {
    return fault(ReadStatus::Corrupted,
                 "the recording is corrupted after call " + std::to_string(calls_) + " (" + why + ")");
  };
  Cursor r{chunk_.data(), rec_, rec_end_};
  Cursor t{chunk_.data(), time_, time_end_};
  record = Record{};
  record.first = calls_ + 1;
  const uint8_t tag = r.byte();
  const auto kind = static_cast<Kind>(tag & kKindMask);
  Call& call = record.call;
  call.kind = kind;
  call.null = (tag & kNullFlag) != 0;
  if ((tag & kRunFlag) != 0) {
    record.count = r.varint();
    if (record.count < 2 || record.count > kMaxCount) return corrupted("run length");
  }
  if ((call.null && !has_null(kind)) || ((tag & kRunFlag) != 0 && (!is_call(kind) || is_block(kind))) ||
      (kind == Kind::Fold && tag != static_cast<uint8_t>(Kind::Fold)))
    return corrupted("record flags");
  switch (kind) {
    case Kind::OpenDriver:
      call.result = r.signed32();
      if (!call.null)
        for (int32_t& v : call.table) v = r.signed32();
      break;
    case Kind::StartDriver:
      call.a = r.signed32();
      call.b = r.signed32();
      call.result = r.signed32();
      if (!call.null) call.out = r.u32();
      break;
    case Kind::StopDriver:
      call.a = r.u32();
      call.result = r.signed32();
      break;
    case Kind::CloseDriver: call.result = r.signed32(); break;
    case Kind::ReadByte:
    case Kind::ReadWord:
      call.a = r.u32();
      call.b = r.u32();
      call.result = r.u32();
      break;
    case Kind::WriteByte:
    case Kind::WriteWord:
      call.a = r.u32();
      call.b = r.u32();
      call.c = r.u32();
      break;
    case Kind::ReadByteBlock:
    case Kind::ReadWordBlock: {
      call.a = r.u32();
      call.b = r.u32();
      call.c = r.signed32();
      const size_t n = block_bytes(call);
      if (r.bad || n > r.end - r.at) return corrupted("block contents");
      record.block = chunk_.data() + r.at;
      r.at += n;
      break;
    }
    case Kind::Tick:
      call.result = static_cast<int32_t>(static_cast<uint32_t>(last_tick_) + static_cast<uint32_t>(r.signed32()));
      break;
    case Kind::Signal: {
      record.signal = static_cast<int>(r.u32());
      const uint8_t during = r.byte();
      if (during == kNoCall || during == kOwnSignal) {
        call.kind = Kind::Signal;
        record.own = during == kOwnSignal;
      } else {
        call.kind = static_cast<Kind>(during);
        if (!is_call(call.kind)) return corrupted("signal record");
        call.null = r.byte() != 0;
        call.a = r.u32();
        call.b = r.u32();
        call.c = r.u32();
      }
      if (record.signal <= 0 || record.signal > 64) return corrupted("signal number");
      record.count = 0;
      break;
    }
    case Kind::End:
      record.total = r.varint();
      record.count = 0;
      break;
    case Kind::Fold: {
      const uint8_t period = r.byte();
      const uint64_t calls = r.varint();
      const uint64_t changes = r.varint();
      if (r.bad || period == 0 || period > history_.size || calls == 0 || calls > kMaxCount || changes > calls)
        return corrupted("fold");
      const uint64_t dt = t.varint();
      if (t.bad) return corrupted("a record runs past its chunk");
      rec_ = r.at;
      time_ = t.at;
      last_time_ += dt;
      for (unsigned k = 0; k < period; ++k)
        fold_[k] = FoldSlot{.slot = history_.back(period - k), .next = &fold_[(k + 1) % period]};
      fold_period_ = period;
      at_ = &fold_[0];
      fold_left_ = calls;
      fold_total_ = calls;
      fold_changes_left_ = changes;
      change_ready_ = false;
      if (changes > 0 && !take_change()) return false;
      return next_of_fold(record);
    }
    default: return corrupted("unknown record");
  }
  const uint64_t dt = t.varint();
  if (r.bad || t.bad) return corrupted("a record runs past its chunk");
  if (kind == Kind::End && record.total != calls_) return corrupted("call count");
  rec_ = r.at;
  time_ = t.at;
  if (kind == Kind::Tick) last_tick_ = call.result;
  if ((kind >= Kind::ReadByte && kind <= Kind::WriteWord) || kind == Kind::Tick) {
    history_.push(Slot{kind, call.a, call.b, call.c, call.result});
  } else {
    history_.clear();
  }
  last_time_ += dt;
  record.time_us = last_time_;
  calls_ += is_call(kind) ? record.count : 0;
  if (kind == Kind::End) ended_ = true;
  return true;
}

}  // namespace record
