/*
 * Opens and guards the trace file on POSIX systems, and writes it in pieces that a signal handler
 * can pick up where the main flow stopped. open() refuses a file that one of the kept environment
 * variables names, compared by device and inode. It then takes a non-blocking exclusive flock
 * unless the file is a character device, and only after that truncates a regular file.
 * write_part() blocks every signal around one write, so `written` is updated before any handler
 * can run, and it swallows the SIGPIPE that this write itself raised.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "trace_file.h"

namespace regio::trace_file {

namespace {

bool same_file(const struct stat& a, const char* path) {
  struct stat b {};
  return stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when a SIGPIPE is already waiting before the write; that one was not raised by this write
// and is left in place.
bool sigpipe_pending() {
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

// Takes back the SIGPIPE that a write into a pipe without reader raised
// while it was held back.
void discard_sigpipe() {
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  // A zero timeout makes sigtimedwait take the pending SIGPIPE at once, or return without waiting
  // when there is none.
  const timespec now{};
  sigtimedwait(&pipe_only, nullptr, &now);
}

}  // namespace

int open(const char* path, const char* const* keep, size_t keep_count, std::string& why) {
  // Not O_TRUNC: nothing is emptied before the file is known to be ours.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    // ENXIO is what a non-blocking write-only open of a FIFO without a reader gives, so it gets
    // its own wording.
    why = std::string("cannot write the trace file (") +
          (errno == ENXIO ? "a named pipe that nobody reads" : strerror(errno)) + ")";
    return -1;
  }
  struct stat st {};
  fstat(fd, &st);
  for (size_t i = 0; i < keep_count; ++i) {
    const char* other = std::getenv(keep[i]);
    if (other != nullptr && *other != '\0' && same_file(st, other)) {
      why = std::string("the trace would overwrite the file of ") + keep[i];
      ::close(fd);
      return -1;
    }
  }
  // A second program that opens the same file fails here with EWOULDBLOCK and is refused, so its
  // lines never interleave with ours.
  if (!S_ISCHR(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    why = errno == EWOULDBLOCK ? "another program is tracing into this file"
                               : std::string("cannot write the trace file (") + strerror(errno) + ")";
    ::close(fd);
    return -1;
  }
  if (S_ISREG(st.st_mode)) ftruncate(fd, 0);
  return fd;
}

int write_part(int fd, const char* data, size_t size, volatile size_t& written, bool from_signal) {
  for (int waits = 0;;) {
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    // Checked before the write, so that only a SIGPIPE that appears because of this write is
    // discarded below.
    const bool pipe_was_pending = sigpipe_pending();
    const size_t at = written;
    const ssize_t n = ::write(fd, data + at, size - at);
    const int error = n < 0 ? errno : 0;
    // Stored while every signal is still blocked, so a handler that resumes the write starts after
    // these bytes.
    if (n > 0) written = at + static_cast<size_t>(n);
    if (error == EPIPE && !pipe_was_pending) discard_sigpipe();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (n > 0) return 0;
    // A write of zero bytes while data is left becomes EIO, so the caller's loop cannot spin on
    // it.
    if (n == 0) return EIO;
    if (error == EINTR) continue;
    if (error != EAGAIN && error != EWOULDBLOCK) return error;
    // A pipe or terminal that takes nothing now: wait, signals let in.
    if (from_signal && ++waits > 10) return error;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, from_signal ? 100 : -1);
  }
}

void close(int fd) { ::close(fd); }

const char* error_text(int error) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 32)
  const char* text = strerrordesc_np(error);  // untranslated, async-signal-safe
  return text != nullptr ? text : "unknown error";
#else
  return strerror(error);
#endif
}

void report(const char* text, size_t length) {
  while (length > 0) {
    // Retries on EINTR and goes on after a partial write; any other failure drops the rest without
    // a report.
    const ssize_t n = ::write(STDERR_FILENO, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

}  // namespace regio::trace_file
