// Code page 932 through the system's conversion.
#include <windows.h>

#include "encoding.h"

namespace daq_check {

// The whole text is first measured with MB_ERR_INVALID_CHARS, so one invalid byte fails the call.
// Valid text then goes to UTF-16 and on to UTF-8, each step measured first and then filled.
bool cp932_to_utf8(std::string_view text, std::string& utf8, size_t& bad_at) {
  utf8.clear();
  // A zero length would make the measuring call return 0, which would read as failure.
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (wide <= 0) {
    // the system does not say where: find the first line that fails
    size_t start = 0;
    for (;;) {
      const size_t end = text.find('\n', start);
      const size_t stop = end == std::string_view::npos ? text.size() : end;
      // `stop > start` passes over empty lines, whose zero-length call also returns 0. The offset
      // is the start of the failing line, so to_utf8 reports column 1.
      if (MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text.data() + start, static_cast<int>(stop - start), nullptr,
                              0) <= 0 &&
          stop > start) {
        bad_at = start;
        return false;
      }
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    // Reached when every line converts on its own.
    bad_at = 0;
    return false;
  }
  std::wstring w(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text.data(), length, w.data(), wide);
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  utf8.assign(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, utf8.data(), n, nullptr, nullptr);
  return true;
}

}  // namespace daq_check
