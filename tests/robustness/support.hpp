// Helpers of the robustness tests: a thread with a small stack and long texts.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vandrelcalc::testing {

// The stack a host's thread may give the evaluator.
inline constexpr std::size_t SMALL_STACK_BYTES = std::size_t{1} << 20;

// Runs fn on a thread with a 1 MiB stack and waits for it; rethrows what fn threw.
inline void OnSmallStack(const std::function<void()>& fn) {
  struct Job {
    const std::function<void()>* fn;
    std::exception_ptr thrown;
  } job{&fn, nullptr};
  auto trampoline = [](void* arg) -> void* {
    auto* j = static_cast<Job*>(arg);
    try {
      (*j->fn)();
    } catch (...) {
      j->thrown = std::current_exception();
    }
    return nullptr;
  };
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, SMALL_STACK_BYTES);
  pthread_t thread;
  const int created = pthread_create(&thread, &attr, trampoline, &job);
  pthread_attr_destroy(&attr);
  if (created != 0) throw std::runtime_error("cannot start a thread with a 1 MiB stack");
  pthread_join(thread, nullptr);
  if (job.thrown) std::rethrow_exception(job.thrown);
}

// The pieces joined (kept apart from operator+ on temporaries, where GCC 12 warns falsely).
inline std::string Concat(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) text += piece;
  return text;
}

inline std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

}  // namespace vandrelcalc::testing
