// Texts of the files a station gives daq_check: UTF-8, with or without a
// byte-order mark, or code page 932 as an editor on a Japanese Windows saves
// "ANSI" text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace daq_check {

// Where `text` stops being well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF); text.size() when it is well-formed.
size_t utf8_error_at(std::string_view text);

// Code page 932 to UTF-8. False, with the offset of the first byte that is
// no code page 932 character, when the text is not code page 932. Each
// platform side has its own (iconv, MultiByteToWideChar).
bool cp932_to_utf8(std::string_view text, std::string& utf8, size_t& bad_at);

// The text as UTF-8: a UTF-8 byte-order mark dropped; text that is not UTF-8
// decoded as code page 932. Text that is neither throws config::Error
// "<name>:<line>:<column>: ..." at the first byte that fits neither.
std::string to_utf8(const std::string& name, std::string_view text);

}  // namespace daq_check
