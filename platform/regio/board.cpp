// One board: the register calls reach the layout of its model, and the
// bench file's read overrides change what a read gives.
//
// The choices the boards leave open are noted beside the code that makes
// them: the sample store in store.cpp, the pacer and clocks in pacer.cpp,
// the byte, word and VX-410 layouts in layouts.cpp, the DX-510 in
// dx510.cpp. An overridden read still acts on the board as the model's read
// would (a data read still takes its sample); block reads take overrides
// element by element.
#include <algorithm>

#include "board_parts.h"

namespace regio {

namespace {

// The one place that says which reads may skip the layout: the status
// register unless an override applies, and the data register of a word
// layout whose samples are patterns taken from a store with no fault on
// its reads (inputs and such faults are pop_sample()'s).
void quick_reads(Board& b) {
  const Model& m = *b.model;
  const int32_t status = status_offset(m.map);
  b.status_at = b.override_at[static_cast<size_t>(status)] == 0 ? status : Board::kNoQuick;
  b.quick_samples =
      !byte_wide(m) && b.override_at[kDataOffset] == 0 && b.data != Data::Inputs && !b.setup->fifo.acts_on_reads();
  const size_t width = byte_wide(m) ? 1 : 0;
  b.quick_status[width] = b.status_at;
  b.quick_data[width] = b.quick_samples ? kDataOffset : Board::kNoQuick;
}

}  // namespace

void Board::reset(const Model* m, const BoardSetup* s) {
  *this = Board{};
  model = m;
  setup = s;
  if (m == nullptr) return;
  capacity = s->fifo_samples != 0 ? s->fifo_samples : m->memory_words != 0 ? m->memory_words : m->fifo_samples;
  half = capacity / 2;
  store_limit = capacity - s->fifo.kept_free;
  stuck_fill = s->fifo.stuck == Stuck::AtHalf ? half : s->fifo.stuck == Stuck::AtLast ? 1 : 0;
  if (m->expansion_channels != 0) channel_limit = m->expansion_channels * static_cast<uint32_t>(s->expansions);
  data = s->data;
  for (const ReadOverride& rule : s->reads) {
    overrides.push_back(Override{&rule, 0});
    override_at[rule.offset] = static_cast<uint16_t>(overrides.size());
  }
  status_high = m->status_high;
  status_not_full = m->map == Map::Dx510 ? kDxNotFull : 0;
  status_mask = byte_wide(*m) ? 0xFF : 0xFFFF;
  below_half_on_full = m->full_shows_below_half;
  quick_reads(*this);
}

namespace {

uint16_t model_read(Board& b, int32_t offset) {
  switch (b.model->map) {
    case Map::Byte: return byte_read(b, offset);
    case Map::Word: return word_read(b, offset);
    case Map::Vx410: return vx410_read(b, offset);
    case Map::Dx510: return dx510_read(b, offset);
  }
  return kOpen16;
}

// The bench file's override of a read, if one applies to this read.
uint16_t overridden(Board& b, uint16_t index, uint16_t value) {
  Board::Override& o = b.overrides[index - 1];
  const uint32_t n = o.reads++;
  if (n < o.rule->after) return value;
  const uint32_t k = n - o.rule->after;
  if (o.rule->stuck_bits()) return static_cast<uint16_t>((value | o.rule->set_bits) & ~o.rule->clear_bits);
  if (o.rule->forever) return o.rule->values[0];
  if (k < o.rule->values.size()) return o.rule->values[k];
  return value;
}

}  // namespace

uint16_t Board::read_register(int32_t offset) {
  uint16_t value = model_read(*this, offset);
  if (offset >= 0 && offset < 256 && override_at[static_cast<size_t>(offset)] != 0) {
    value = overridden(*this, override_at[static_cast<size_t>(offset)], value);
  }
  return value;
}

void Board::write(int32_t offset, uint32_t value, uint64_t now) {
  now_ns = now;
  catch_up(*this, now);
  switch (model->map) {
    case Map::Byte: byte_write(*this, offset, value, now); break;
    case Map::Word: word_write(*this, offset, value, now); break;
    case Map::Vx410: vx410_write(*this, offset, value, now); break;
    case Map::Dx510: dx510_write(*this, offset, value); break;
  }
}

void Board::read_block(int32_t offset, uint8_t* bytes, uint16_t* words, int32_t count, uint64_t now, uint64_t step_ns) {
  // The block takes the FIFO as it stands when the read begins. Counts are
  // taken as size_t: a count up to INT32_MAX steps no index past it.
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  now_ns = now;
  catch_up(*this, now);
  const bool plain_data = offset == kDataOffset && override_at[kDataOffset] == 0;
  // An empty store gives 0xFFFF and changes nothing: the rest of the block
  // at once.
  if (plain_data && words != nullptr) {
    size_t i = 0;
    for (; i < n && fill > 0; ++i) words[i] = pop_sample(*this);
    std::fill(words + i, words + n, kOpen16);
    return;
  }
  if (plain_data && bytes != nullptr && model->map == Map::Byte) {
    size_t i = 0;
    if (data_high_next && n > 0) {
      bytes[i++] = data_high;
      data_high_next = false;
    }
    for (; n - i >= 2 && fill > 0; i += 2) {
      const uint16_t sample = pop_sample(*this);
      bytes[i] = static_cast<uint8_t>(sample);
      bytes[i + 1] = static_cast<uint8_t>(sample >> 8);
    }
    const size_t pairs_left = (n - i) / 2 * 2;
    std::fill(bytes + i, bytes + i + pairs_left, static_cast<uint8_t>(kOpen8));
    i += pairs_left;
    if (i < n) bytes[i] = static_cast<uint8_t>(byte_read(*this, kDataOffset));
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    const uint16_t v = read(offset, now + step_ns * i);
    if (bytes != nullptr)
      bytes[i] = static_cast<uint8_t>(v);
    else
      words[i] = v;
  }
}

}  // namespace regio
