/*
 * Opens and guards the trace file on Windows. Only disk files are checked against the kept
 * environment variables, by volume serial number and file index, and only disk files are locked
 * and truncated. Pipes and devices are used as they are. The lock is an exclusive one-byte
 * LockFileEx region at a far offset, and the file is emptied only after that lock is held. Writing
 * is a single _write per call, and the from_signal flag has no effect here.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "trace_file.h"

namespace regio::trace_file {

namespace {

bool file_id(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) { return GetFileInformationByHandle(h, &info) != 0; }

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const char* path) {
  // Access 0 with full sharing only queries the file's identity, so it works even while another
  // program has that file open.
  const HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION b{};
  const bool same = file_id(h, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                    a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(h);
  return same;
}

}  // namespace

int open(const char* path, const char* const* keep, size_t keep_count, std::string& why) {
  // Not O_TRUNC: nothing is emptied before the file is known to be ours.
  const int fd = ::_open(path, _O_WRONLY | _O_CREAT | _O_BINARY, 0666);  // lines end in LF
  if (fd < 0) {
    why = std::string("cannot write the trace file (") + std::strerror(errno) + ")";
    return -1;
  }
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  const bool disk = GetFileType(h) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION info{};
  if (disk && file_id(h, info)) {
    for (size_t i = 0; i < keep_count; ++i) {
      const char* other = std::getenv(keep[i]);
      if (other != nullptr && *other != '\0' && same_file(info, other)) {
        why = std::string("the trace would overwrite the file of ") + keep[i];
        ::_close(fd);
        return -1;
      }
    }
  }
  // A lock on one byte far past any trace's end marks the file as taken,
  // and leaves its text readable while it is written.
  OVERLAPPED past_end{};
  // OffsetHigh counts in units of 2^32 bytes, which puts the locked byte far past any trace, so
  // the lock never covers the text being written.
  past_end.OffsetHigh = 0x7FFFFFFF;
  if (disk && !LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &past_end)) {
    why = "another program is tracing into this file";
    ::_close(fd);
    return -1;
  }
  if (disk) _chsize(fd, 0);
  return fd;
}

int write_part(int fd, const char* data, size_t size, volatile size_t& written, bool) {
  const size_t at = written;
  const int n = ::_write(fd, data + at, static_cast<unsigned>(size - at));
  if (n > 0) {
    written = at + static_cast<size_t>(n);
    return 0;
  }
  // A zero-byte write while data is left becomes EIO so the caller's loop cannot spin; otherwise
  // the errno of _write is returned.
  return n == 0 ? EIO : errno;
}

void close(int fd) { ::_close(fd); }

const char* error_text(int error) { return std::strerror(error); }

// A single _write; a partial or failed write to standard error is not retried.
void report(const char* text, size_t length) { ::_write(2, text, static_cast<unsigned>(length)); }

}  // namespace regio::trace_file
