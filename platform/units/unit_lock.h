// The lock that makes each library call one step. The Windows compilers of
// the win32 thread model have no std::mutex: there it is a slim reader/writer
// lock of the system.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <mutex>
#endif

namespace units {

#ifdef _WIN32
class Mutex {
 public:
  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};
#else
using Mutex = std::mutex;
#endif

class Hold {
 public:
  explicit Hold(Mutex& m) : m_(m) { m_.lock(); }
  ~Hold() { m_.unlock(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  Mutex& m_;
};

}  // namespace units
