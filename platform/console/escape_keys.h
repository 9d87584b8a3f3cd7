// Terminal escape sequences of keys that produce no character, as the two
// codes a PC console gives for them. Platform-neutral.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

// The two codes of a key that produces no character.
struct ScanKey {
  uint8_t prefix;  // 0 or 0xE0
  uint8_t scan;
};

enum class Decoded { Key, Incomplete, Unknown };

// Decodes the bytes a terminal sends after ESC for one key ("[A", "OP",
// "[1;5C", "[15~", "[Z", "x" for Alt+X). Incomplete: more bytes belong to the
// sequence. Unknown: a complete sequence of no key this console knows.
Decoded decode_escape(std::string_view after_esc, ScanKey& key);

// Alt and a character key (ESC and the character): 0 and the key's scan
// code, or Unknown.
Decoded decode_alt(char c, ScanKey& key);

}  // namespace console
