// A few GoogleTest-like checks for the Windows test programs: GoogleTest
// itself needs std::mutex, which the cross compiler's win32 thread model
// lacks. Each TEST registers a function; main runs them all and ends with
// status 1 when a check failed. Failures name the file, the line, the
// values and the current trace.
#pragma once

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace mini {

struct Test {
  const char* name;
  std::function<void()> body;
};
inline std::vector<Test>& tests() {
  static std::vector<Test> all;
  return all;
}
inline int& failures() {
  static int n = 0;
  return n;
}
inline std::string& trace() {
  static std::string t;
  return t;
}
struct Register {
  Register(const char* name, std::function<void()> body) { tests().push_back({name, std::move(body)}); }
};
struct Trace {
  std::string saved;
  explicit Trace(const std::string& text) : saved(trace()) { trace() = text; }
  ~Trace() { trace() = saved; }
};

template <typename A, typename B>
bool check(bool ok, const A& a, const B& b, const char* what, const char* file, int line) {
  if (ok) return true;
  std::ostringstream out;
  out << file << ":" << line << ": " << what << "\n  left:  " << a << "\n  right: " << b << "\n";
  if (!trace().empty()) out << "  at: " << trace() << "\n";
  std::fputs(out.str().c_str(), stdout);
  ++failures();
  return false;
}

inline int run_all() {
  for (const Test& t : tests()) {
    const int before = failures();
    std::printf("[ RUN      ] %s\n", t.name);
    std::fflush(stdout);
    t.body();
    std::printf("%s %s\n", failures() == before ? "[       OK ]" : "[  FAILED  ]", t.name);
    std::fflush(stdout);
  }
  std::printf("%zu tests, %d failed checks\n", tests().size(), failures());
  return failures() == 0 ? 0 : 1;
}

}  // namespace mini

#define MINI_CAT2(a, b) a##b
#define MINI_CAT(a, b) MINI_CAT2(a, b)
#define TEST(suite, name)                                                                      \
  void suite##_##name();                                                                       \
  static const mini::Register MINI_CAT(register_, __LINE__)(#suite "." #name, suite##_##name); \
  void suite##_##name()
#define SCOPED_TRACE(text) const mini::Trace MINI_CAT(trace_, __LINE__)(text)
#define EXPECT_EQ(a, b) mini::check((a) == (b), (a), (b), #a " == " #b, __FILE__, __LINE__)
#define EXPECT_NE(a, b) mini::check((a) != (b), (a), (b), #a " != " #b, __FILE__, __LINE__)
#define EXPECT_GT(a, b) mini::check((a) > (b), (a), (b), #a " > " #b, __FILE__, __LINE__)
#define EXPECT_TRUE(a) mini::check(static_cast<bool>(a), #a, "true", #a, __FILE__, __LINE__)
#define EXPECT_FALSE(a) mini::check(!(a), #a, "false", "!" #a, __FILE__, __LINE__)
#define ASSERT_EQ(a, b) \
  if (!EXPECT_EQ(a, b)) return
#define ASSERT_NE(a, b) \
  if (!EXPECT_NE(a, b)) return
#define ASSERT_FALSE(a) \
  if (!EXPECT_FALSE(a)) return
