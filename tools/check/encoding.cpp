// UTF-8 or code page 932 to UTF-8.
#include "encoding.h"

#include "config_file.h"

namespace daq_check {

// Scans lead bytes: each one sets the sequence length and a narrower range for the second byte,
// and the later bytes need only the 10xxxxxx form. The result is the offset of the lead byte of
// the first bad sequence, not of the bad byte inside it.
size_t utf8_error_at(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = byte(i);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    // Lead bytes 0xC0, 0xC1, 0xF5 and above, and stray continuation bytes fall through to the else
    // and fail at once.
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) lo = 0xA0;  // overlong
      if (b == 0xED) hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) lo = 0x90;  // overlong
      if (b == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
      return i;
    }
    // A sequence cut off by the end of the text fails at its lead byte.
    if (i + length > text.size()) return i;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return i;
    for (size_t k = 2; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return i;
    }
    i += length;
  }
  return text.size();
}

std::string to_utf8(const std::string& name, std::string_view text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  // UTF-8 is tried first, so text that is valid as both, such as plain ASCII, is kept as it is.
  if (utf8_error_at(text) == text.size()) return std::string(text);
  std::string utf8;
  size_t bad = 0;
  if (cp932_to_utf8(text, utf8, bad)) return utf8;
  // where the text fits neither: its line, and its column in bytes
  size_t line = 1, line_start = 0;
  for (size_t i = 0; i < bad && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  const size_t column = bad - line_start + 1;
  throw config::Error(name + ":" + std::to_string(line) + ":" + std::to_string(column) +
                      ": neither UTF-8 nor code page 932 text (save the file as UTF-8)");
}

}  // namespace daq_check
