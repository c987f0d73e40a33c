// Checks of the program's own bookkeeping, active in the sanitizer build.
#ifndef QUORVANE_CHECK_H
#define QUORVANE_CHECK_H

#include <cstdio>
#include <cstdlib>

// QUORVANE_DCHECK(condition): a check of the program's own bookkeeping, such
// as "what was written is what was sized". Active in the sanitizer build
// (QUORVANE_CHECKS) and wherever NDEBUG is not set; a failure prints the
// condition and where it failed, then aborts. Compiled out otherwise, where
// the condition is not evaluated.

namespace quorvane::internal {

[[noreturn]] inline void CheckFailed(const char* condition, const char* file,
                                     int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

}  // namespace quorvane::internal

#if defined(QUORVANE_CHECKS) || !defined(NDEBUG)
#define QUORVANE_DCHECK(condition) \
  ((condition)                     \
       ? void(0)                   \
       : ::quorvane::internal::CheckFailed(#condition, __FILE__, __LINE__))
#else
#define QUORVANE_DCHECK(condition) ((void)sizeof(bool(condition)))
#endif

#endif  // QUORVANE_CHECK_H
