// Code page 932 through the C library's iconv (glibc carries CP932).
#include <iconv.h>

#include "encoding.h"

namespace daq_check {

bool cp932_to_utf8(std::string_view text, std::string& utf8, size_t& bad_at) {
  const iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    bad_at = 0;
    return false;
  }
  utf8.assign(text.size() * 3 + 4, '\0');  // a code page 932 character is at most 3 bytes in UTF-8
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* out = utf8.data();
  size_t out_left = utf8.size();
  const size_t rc = iconv(cd, &in, &in_left, &out, &out_left);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) {
    bad_at = text.size() - in_left;
    return false;
  }
  utf8.resize(utf8.size() - out_left);
  return true;
}

}  // namespace daq_check
