// A thread with the stack this build's evaluations are documented to need (grammar.hpp's
// STACK_FOR_* constants), for tests at the nesting bound.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>

#include "evaluation/grammar.hpp"
#include "support/run_size.hpp"

namespace vandrelcalc::testing {

inline std::size_t StackOfThisBuild() {
  if (SanitizedBuild()) return STACK_FOR_SANITIZED_BUILDS;
#if defined(__OPTIMIZE__)
  return STACK_FOR_OPTIMISED_BUILDS;
#else
  return STACK_FOR_UNOPTIMISED_BUILDS;
#endif
}

// Runs fn on a thread with that stack and waits for it: input at the nesting bound must not
// need more.
inline void OnDocumentedStack(const std::function<void()>& fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, StackOfThisBuild());
  pthread_t thread;
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&fn)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace vandrelcalc::testing
