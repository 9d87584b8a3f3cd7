// Escape sequences of terminals, decoded to the two codes of a PC console
// key. Platform-neutral: the POSIX terminal reader uses it.
#include "escape_keys.h"

namespace console {

namespace {

// Modifier sets of the xterm "1;m" parameter: m = 1 + shift(1) + alt(2) + ctrl(4).
enum Mod { Plain, Shift, Ctrl, Alt };

struct KeyRow {
  uint8_t prefix;
  uint8_t scan[4];  // Plain, Shift, Ctrl, Alt
};

// Scan codes of the PC keyboard, as a console reports them.
constexpr KeyRow kUp{0xE0, {0x48, 0x48, 0x8D, 0x98}};
constexpr KeyRow kDown{0xE0, {0x50, 0x50, 0x91, 0xA0}};
constexpr KeyRow kRight{0xE0, {0x4D, 0x4D, 0x74, 0x9D}};
constexpr KeyRow kLeft{0xE0, {0x4B, 0x4B, 0x73, 0x9B}};
constexpr KeyRow kHome{0xE0, {0x47, 0x47, 0x77, 0x97}};
constexpr KeyRow kEnd{0xE0, {0x4F, 0x4F, 0x75, 0x9F}};
constexpr KeyRow kInsert{0xE0, {0x52, 0x52, 0x92, 0xA2}};
constexpr KeyRow kDelete{0xE0, {0x53, 0x53, 0x93, 0xA3}};
constexpr KeyRow kPageUp{0xE0, {0x49, 0x49, 0x86, 0x99}};
constexpr KeyRow kPageDown{0xE0, {0x51, 0x51, 0x76, 0xA1}};
constexpr KeyRow kBackTab{0x00, {0x0F, 0x0F, 0x94, 0xA5}};  // "ESC [ Z" is Shift+Tab
constexpr KeyRow kF[12] = {
    {0x00, {0x3B, 0x54, 0x5E, 0x68}}, {0x00, {0x3C, 0x55, 0x5F, 0x69}}, {0x00, {0x3D, 0x56, 0x60, 0x6A}},
    {0x00, {0x3E, 0x57, 0x61, 0x6B}}, {0x00, {0x3F, 0x58, 0x62, 0x6C}}, {0x00, {0x40, 0x59, 0x63, 0x6D}},
    {0x00, {0x41, 0x5A, 0x64, 0x6E}}, {0x00, {0x42, 0x5B, 0x65, 0x6F}}, {0x00, {0x43, 0x5C, 0x66, 0x70}},
    {0x00, {0x44, 0x5D, 0x67, 0x71}}, {0xE0, {0x85, 0x87, 0x89, 0x8B}}, {0xE0, {0x86, 0x88, 0x8A, 0x8C}},
};

// Alt and a character key, which a terminal sends as ESC and the character:
// 0, then the key's scan code along one row of the keyboard (the digit row
// has Alt codes of its own).
struct AltRow {
  std::string_view keys;
  uint8_t first;
};
constexpr AltRow kAltRows[] = {
    {"1234567890-=", 0x78},
    {"qwertyuiop[]", 0x10},
    {"asdfghjkl;'`", 0x1E},
    {"\\zxcvbnm,./", 0x2B},
};

// Final letter of "ESC [ ... X" and "ESC O X".
const KeyRow* letter_key(char c) {
  switch (c) {
    case 'A': return &kUp;
    case 'B': return &kDown;
    case 'C': return &kRight;
    case 'D': return &kLeft;
    case 'H': return &kHome;
    case 'F': return &kEnd;
    case 'P': return &kF[0];
    case 'Q': return &kF[1];
    case 'R': return &kF[2];
    case 'S': return &kF[3];
    case 'Z': return &kBackTab;
    default: return nullptr;
  }
}

// Number of "ESC [ n ~".
const KeyRow* tilde_key(int n) {
  switch (n) {
    case 1:
    case 7: return &kHome;
    case 2: return &kInsert;
    case 3: return &kDelete;
    case 4:
    case 8: return &kEnd;
    case 5: return &kPageUp;
    case 6: return &kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return &kF[n - 11];
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return &kF[n - 12];
    case 23:
    case 24: return &kF[n - 13];
    default: return nullptr;
  }
}

Mod modifier(int m) {
  const int bits = m > 1 ? m - 1 : 0;
  if (bits & 4) return Ctrl;
  if (bits & 2) return Alt;
  if (bits & 1) return Shift;
  return Plain;
}

Decoded found(const KeyRow* row, Mod mod, ScanKey& key) {
  if (row == nullptr) return Decoded::Unknown;
  key = {row->prefix, row->scan[mod]};
  return Decoded::Key;
}

}  // namespace

Decoded decode_alt(char c, ScanKey& key) {
  const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  for (const AltRow& row : kAltRows) {
    const size_t at = row.keys.find(lower);
    if (at != std::string_view::npos) {
      key = {0x00, static_cast<uint8_t>(row.first + at)};
      return Decoded::Key;
    }
  }
  return Decoded::Unknown;
}

Decoded decode_escape(std::string_view s, ScanKey& key) {
  if (s.empty()) return Decoded::Incomplete;
  if (s[0] == 'O') {  // SS3: one letter, sometimes with a modifier digit first
    if (s.size() < 2) return Decoded::Incomplete;
    size_t i = 1;
    int m = 1;
    if (s[i] >= '1' && s[i] <= '8') {
      m = s[i] - '0';
      if (++i >= s.size()) return Decoded::Incomplete;
    }
    return found(letter_key(s[i]), modifier(m), key);
  }
  if (s[0] != '[') return decode_alt(s[0], key);
  if (s.size() >= 2 && s[1] == '[') {  // Linux console: ESC [ [ A … E are F1 … F5
    if (s.size() < 3) return Decoded::Incomplete;
    if (s[2] >= 'A' && s[2] <= 'E') return found(&kF[s[2] - 'A'], Plain, key);
    return Decoded::Unknown;
  }
  // CSI: parameter bytes, intermediate bytes, then one final byte, which
  // ends the sequence whatever came before it (so that a sequence of no
  // known key is dropped whole). "1;5C" is the key C with modifier 5.
  int params[2] = {0, 1};
  int index = 0;
  bool known_form = true;  // at most two numeric parameters, no intermediates
  for (size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      if (index > 1) continue;
      int& p = params[index];
      if (index == 1 && s[i - 1] == ';') p = 0;
      if (p < 1000) p = p * 10 + (c - '0');
    } else if (c == ';') {
      known_form = known_form && ++index <= 1;
    } else if (c >= 0x20 && c <= 0x3F) {
      known_form = false;  // private parameters (<=>?) and intermediates
    } else if (c >= 0x40 && c <= 0x7E) {
      if (!known_form) return Decoded::Unknown;
      const Mod mod = modifier(params[1]);
      return found(c == '~' ? tilde_key(params[0]) : letter_key(c), mod, key);
    } else {
      return Decoded::Unknown;  // a control byte: no sequence at all
    }
  }
  return Decoded::Incomplete;
}

}  // namespace console
