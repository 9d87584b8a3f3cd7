// What the files of the board model share among themselves: the sample
// store (store.cpp), the pacer and clocks (pacer.cpp), the register layouts
// (layouts.cpp, dx510.cpp) and the board's entry points (board.cpp).
#pragma once

#include <cstdint>

#include "board.h"

namespace regio {

// The data register sits at offset 0x00 in every layout.
inline constexpr int32_t kDataOffset = 0x00;

inline constexpr uint16_t kOpen8 = 0xFF;
inline constexpr uint16_t kOpen16 = 0xFFFF;

// --- the sample store (store.cpp) ---

// When the scans of a pacer run or of one manual sampling were converted.
Timing pacer_timing(const Board& b);
Timing manual_timing(Board& b);
// Converts n samples from channel 0 of scan tail_scan on and keeps those the
// store has room for (the caller counts the scans); true when all were kept.
bool convert(Board& b, uint64_t n, const Timing& timing);
// Stores `scans` scans of paced sampling; the full flag latches on a loss.
void store_paced(Board& b, uint64_t scans);
void empty_store(Board& b);
// Latched by every conversion, and by a loss of paced sampling.
void conversions_latch(Board& b);
void full_latch(Board& b);

// --- the pacer and clocks (pacer.cpp) ---

// Starts or stops the pulses after sampling control or trigger changed.
void pacer_update(Board& b, uint64_t now_ns);
void sampling_control(Board& b, bool run, bool counted, uint64_t now_ns);
void clock_select_write(Board& b, uint32_t value);
void divider_write(Board& b, uint32_t value, uint64_t now_ns);
// One scan converted at once by a read of the manual sampling register.
void manual_sampling(Board& b);

// --- the register layouts (layouts.cpp, dx510.cpp) ---

// What every layout's board ID read does besides giving the ID.
void reset_read(Board& b);
uint16_t board_id(const Board& b);
uint16_t byte_read(Board& b, int32_t offset);
void byte_write(Board& b, int32_t offset, uint32_t value, uint64_t now_ns);
uint16_t word_read(Board& b, int32_t offset);
void word_write(Board& b, int32_t offset, uint32_t value, uint64_t now_ns);
uint16_t vx410_read(Board& b, int32_t offset);
void vx410_write(Board& b, int32_t offset, uint32_t value, uint64_t now_ns);
uint16_t dx510_read(Board& b, int32_t offset);
void dx510_write(Board& b, int32_t offset, uint32_t value);
int32_t dx510_status_offset();
// The status register of a layout.
int32_t status_offset(Map map);

// An access to an offset its layout has no register at (in this direction).
inline uint16_t no_register(Board& b, uint16_t open) {
  b.effects |= Board::kNoRegister;
  return open;
}

}  // namespace regio
