// The driver is single-threaded: it belongs to the thread that calls it
// first, and again after Close_Driver to the thread that calls it next. A
// call from any other thread is refused (regio32.cpp says with what) and one
// line on stderr says so, once a process; it touches nothing of the bench.
//
// The check costs the register calls one thread-local flag: on POSIX
// systems an initial-exec thread-local (one load), on Windows the thread's
// ID (one call).
#pragma once

#include <atomic>
#include <cstdio>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max stay functions
#endif
#include <windows.h>
#endif

namespace regio {

#ifdef _WIN32
inline std::atomic<DWORD> g_owner{0};  // 0: no owner
inline bool on_owner_thread() { return g_owner.load(std::memory_order_relaxed) == GetCurrentThreadId(); }
inline bool take_ownership() {
  DWORD none = 0;
  const DWORD self = GetCurrentThreadId();
  return g_owner.compare_exchange_strong(none, self) || none == self;
}
inline void give_up_ownership() { g_owner.store(0); }
#else
inline thread_local constinit bool t_owner [[gnu::tls_model("initial-exec")]] = false;
inline thread_local constinit char t_identity [[gnu::tls_model("initial-exec")]] = 0;
inline std::atomic<const char*> g_owner{nullptr};  // the owner's t_identity; nullptr: no owner
inline bool on_owner_thread() { return t_owner; }
inline bool take_ownership() {
  const char* none = nullptr;
  if (g_owner.compare_exchange_strong(none, &t_identity) || none == &t_identity) t_owner = true;
  return t_owner;
}
inline void give_up_ownership() {
  t_owner = false;
  g_owner.store(nullptr);
}
#endif

// A call from the owner thread, or from any thread while there is no owner
// (which then becomes the owner); false for a call to refuse. Off the
// register calls' path: they test on_owner_thread() first.
[[gnu::noinline, gnu::cold]] inline bool may_call() {
  if (take_ownership()) return true;
  static std::atomic<bool> told{false};
  if (!told.exchange(true)) {
    std::fputs("regio32: a call from another thread was refused: the driver serves the thread that called it first\n",
               stderr);
  }
  return false;
}

}  // namespace regio
