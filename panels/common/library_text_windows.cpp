// A library on Windows writes its texts in the system's code page (CP_ACP):
// through UTF-16 into UTF-8. Bytes the code page lacks become its default
// character rather than stopping the text.
#include <windows.h>

#include "library_text.h"
#include "panel_text.h"

namespace panels {

std::string library_text(const char* buffer, std::size_t size) {
  const std::string bytes = buffer_text(buffer, size);
  if (bytes.empty()) return bytes;
  const int n = static_cast<int>(bytes.size());
  const int wide_length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, nullptr, 0);
  if (wide_length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, wide.data(), wide_length);
  const int utf8_length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(utf8_length > 0 ? utf8_length : 0), '\0');
  if (utf8_length > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, utf8.data(), utf8_length, nullptr, nullptr);
  return utf8;
}

}  // namespace panels
