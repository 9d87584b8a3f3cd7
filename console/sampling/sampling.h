// The sampling check programs: paced FIFO sampling of S scans of CH channels
// in half blocks and single scans, the hexadecimal dump, and adjustment mode.
//
// One body for all members. How a row reads: each program's entry
// (vx424chk.cpp, ...) holds one Program and sets its fields by name, in the
// order of the structs below: the frame's identity (title, usage line,
// model, device code, board ID register and value), then the member
// profile: the sampling run (register map, CH, S, F, channel programming,
// divider with its pacer in a comment, start writes, error mask, stop write)
// and adjustment mode (style, channel count and programming, divider).
// The XB-300 expansion, the block form, the extra writes, the half-block
// error text, the status trace, the groups, the display repeat and the end
// on a pass error are written only by the members that differ from the
// defaults here. Printed one after another the entries read as one table.
// Registers and values are named through the layout's namespace
// (regs::byte_map, ...) that the entry opens; wr() checks each write's
// direction, and a register of another layout does not compile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "frame.h"
#include "registers.h"

namespace sampling {

// A short list of constants, written in a row as {a, b, c}.
template <class T, size_t N>
struct List {
  T items[N]{};
  size_t size = 0;

  constexpr List() = default;
  constexpr List(std::initializer_list<T> values) {
    for (const T& v : values) items[size++] = v;
  }
  constexpr const T* begin() const { return items; }
  constexpr const T* end() const { return items + size; }
};

// Register accesses of a row, each checked for its direction: wr(kStatus, ...)
// does not compile.
using regs::Access;
using regs::wr;
using Accesses = List<Access, 2>;
using DividerValues = List<int32_t, 4>;  // in write order: four bytes (paired count) or two words

namespace status = regs::status;
using regs::kByteMap;
using regs::kVx410Map;
using regs::kWordMap;

// How the channel register is loaded.
enum class Channels {
  Count,          // one write of CH - 1
  CountTwoBytes,  // (CH - 1) AND 0xFF, then (CH - 1) >> 8
  ListBothBytes,  // i * 0x0101 for i = 0 ... CH - 1, then wait for status bit 3 = 0
  PlainList,      // i for i = 0 ... CH - 1
};

// How the half-block phase takes its blocks.
enum class Blocks {
  WholeScans,  // H = F / CH scans a block, B = S / H blocks
  ExactlyF,    // F samples a block whatever CH is, B = S * CH / F
};

enum class Style {
  Group,          // a digit picks one of G groups of 16 channels
  StartKey,       // S/s shows all channels once
  BoardAndGroup,  // an XB-300 board number, then a group digit
};

// Texts every member shares.
inline constexpr char kHalfBlockError[] = "Sampling Error in half full sampling!!\n";
inline constexpr char kScanError[] = "Sampling Error in not empty sampling!!\n";
inline constexpr char kSamplingError[] = "Sampling Error !!\n";  // vx416chk's half-block error

struct Profile {
  const regs::Map& map;
  // sampling run
  int ch = 0;                     // channels a scan; with expansion_boards, per XB-300 board
  bool expansion_boards = false;  // CH = ch * k, k asked for before the set-up
  int scans = 0;                  // S
  int half_fifo = 0;              // F
  Blocks blocks = Blocks::WholeScans;
  Channels channels = Channels::Count;
  DividerValues run_divider = {};
  Accesses before_channels = {};  // extra writes before the channel programming
  Accesses after_clock = {};      // extra writes after the clock select
  Accesses start = {};
  uint32_t error_mask = 0;
  Access stop = {};          // on a sampling error
  Accesses end_of_run = {};  // after a complete run
  const char* half_block_error = kHalfBlockError;
  bool status_trace = false;
  // adjustment mode
  Style style = Style::StartKey;
  int groups = 0;                      // G; board-and-group style: per board
  const char* group_prompt = nullptr;  // group styles
  int adjust_ch = 0;
  Channels adjust_channels = Channels::Count;
  DividerValues adjust_divider = {};
  int display_repeat = 1;
  bool exit_on_pass_error = false;  // a sampling error in a pass ends the process (status 1)
};

// A program's whole row: the frame's identity and the member profile.
struct Program {
  frame::SingleBoardProgram frame;
  Profile profile;
};

// The row sets every field that has no default (a left-out one would read
// as 0), and the registers it names are of its profile's layout.
consteval bool fits(const Program& row) {
  const regs::Layout layout = row.profile.map.layout;
  const Profile& p = row.profile;
  bool ok = p.ch > 0 && p.scans > 0 && p.half_fifo > 0 && p.run_divider.size > 0 && p.start.size > 0 &&
            p.error_mask != 0 && p.stop.write && p.adjust_ch > 0 && p.adjust_divider.size > 0;
  ok = ok && row.frame.board_id.layout == layout && p.stop.reg.layout == layout;
  for (const Accesses& list : {p.before_channels, p.after_clock, p.start, p.end_of_run}) {
    for (const Access& a : list) ok = ok && a.reg.layout == layout;
  }
  return ok;
}

// The stages after the frame: the sampling run, the dump and adjustment
// mode. Returns the exit status: 0 at the normal end, 1 after a sampling
// error, -1 when the sample buffer cannot be had.
int run(const Profile& profile);

// The program of a row, from its entry:
//   int main(int argc, char** argv) { return sampling::run_program<kRow>(argc, argv); }
template <const Program& Row>
int run_program(int argc, char** argv) {
  static_assert(fits(Row), "a row without a field it must set, or with a register of another layout");
  return frame::run_single_board<run>(Row.frame, Row.profile, argc, argv);
}

}  // namespace sampling
