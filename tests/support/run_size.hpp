// How many cases a long test draws: unoptimised, sanitised and valgrind runs draw fewer.
#pragma once

#include <cstddef>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace vandrelcalc::testing {

#if defined(__has_feature)
#define VANDRELCALC_SANITIZED                                             \
  (__has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
   __has_feature(memory_sanitizer) || __has_feature(undefined_behavior_sanitizer))
#else
#define VANDRELCALC_SANITIZED 0
#endif

// True in a build with AddressSanitizer, ThreadSanitizer or UndefinedBehaviorSanitizer.
inline bool SanitizedBuild() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#else
  return VANDRELCALC_SANITIZED;
#endif
}

// True for the runs that draw a hundredth of the cases.
inline bool ReducedRun() {
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#else
  if (VANDRELCALC_SANITIZED) return true;
#if defined(RUNNING_ON_VALGRIND)
  if (RUNNING_ON_VALGRIND) return true;
#endif
  return false;
#endif
}

inline std::size_t CasesToRun(std::size_t full) { return ReducedRun() ? (full + 99) / 100 : full; }

}  // namespace vandrelcalc::testing
