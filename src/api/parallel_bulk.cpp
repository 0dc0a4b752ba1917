// Parallel bulk: the middle points in one chunk per thread, each on a copy of the instance;
// the instance itself evaluates, in point order, whatever the one-thread run would show.
#include "api/parallel_bulk.hpp"

#include <algorithm>
#include <cfenv>
#include <cstdint>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "api/entry.hpp"

namespace vandrelcalc {
namespace {

bool BoxesShow(const EvaluatorState& state) noexcept {
  const ErrorSettings& settings = state.Errors.Settings;
  return settings.ErrorShowEnabled && settings.Display != nullptr;
}

// One point on the instance itself; true when the run must end after it (the instance or
// the binding was released during it).
bool EvaluateOnInstance(EvaluatorState& state, PreparedText& text, BulkInputs inputs,
                        std::size_t point, std::span<double> results, std::span<bool> errors) {
  inputs.store(inputs.context, state.Vars, point);
  EvaluatePrepared(state, text, false);
  results[point] = state.NumericalResult;
  if (!errors.empty()) errors[point] = state.Errors.ErrorCaptured;
  return state.EndPending;
}

// Points [begin, end) on the instance, in order; the points evaluated.
std::size_t EvaluateInOrder(EvaluatorState& state, PreparedText& text, BulkInputs inputs,
                            std::size_t begin, std::size_t end, std::span<double> results,
                            std::span<bool> errors) {
  for (std::size_t i = begin; i < end; ++i) {
    if (EvaluateOnInstance(state, text, inputs, i, results, errors)) return i + 1;
  }
  return end;
}

// The points one thread evaluates, and how far its copy got.
struct Chunk {
  std::size_t begin = 0;
  std::size_t end = 0;
  // Points [begin, done) were evaluated as the instance would have; a point the copy
  // could not (it created a variable, or a call failed) and all after it are left to the
  // instance.
  std::size_t done = 0;
  std::vector<std::size_t> failing;  // points that reported an error, when boxes show
};

// Evaluates a chunk on a copy of the instance: its variables, the instance's host words
// read through Host (nothing changes them during the run), no error box, the caller's
// floating-point environment. Only reads the instance and the text.
void EvaluateChunk(const EvaluatorState& instance, const PreparedText& text, BulkInputs inputs,
                   const std::fenv_t& environment, bool note_failing, Chunk& chunk,
                   std::span<double> results, std::span<bool> errors) noexcept {
  chunk.done = chunk.begin;
  try {
    std::fesetenv(&environment);  // not every system hands it to a new thread
    EvaluatorState copy;
    copy.Vars.CopyFrom(instance.Vars);
    copy.Host = instance.Host;
    copy.Errors.Settings.ErrorShowEnabled = false;
    PreparedText own = text;
    own.words_generation = copy.Words.Generation();  // its words are the instance's
    const std::int32_t variables = copy.Vars.Count();
    for (std::size_t i = chunk.begin; i < chunk.end; ++i) {
      inputs.store(inputs.context, copy.Vars, i);
      EvaluatePrepared(copy, own, false);
      if (copy.Vars.Count() != variables) return;  // the instance creates it, in its order
      results[i] = copy.NumericalResult;
      if (!errors.empty()) errors[i] = copy.Errors.ErrorCaptured;
      if (note_failing && copy.Errors.ErrorCaptured) chunk.failing.push_back(i);
      chunk.done = i + 1;
    }
  } catch (...) {
    // The instance evaluates the point again, and fails as the one-thread run does.
  }
}

// Splits the middle points [1, count - 1) into one chunk per thread, evaluates them, and
// returns the chunks; the caller's thread takes the first chunk, and any a thread could
// not be started for.
std::vector<Chunk> EvaluateChunks(const EvaluatorState& state, const PreparedText& text,
                                  BulkInputs inputs, std::size_t count, unsigned workers,
                                  std::span<double> results, std::span<bool> errors) {
  const std::size_t middle = count - 2;
  std::vector<Chunk> chunks(workers);
  for (std::size_t k = 0; k < workers; ++k) {
    chunks[k].begin = 1 + middle * k / workers;
    chunks[k].end = 1 + middle * (k + 1) / workers;
  }
  std::fenv_t environment;
  std::fegetenv(&environment);
  const bool note_failing = BoxesShow(state);
  const auto evaluate = [&](Chunk& chunk) {
    EvaluateChunk(state, text, inputs, environment, note_failing, chunk, results, errors);
  };
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  std::size_t started = 1;
  try {
    for (; started < workers; ++started) threads.emplace_back(evaluate, std::ref(chunks[started]));
  } catch (const std::system_error&) {
    // No more threads: this one evaluates the rest.
  }
  evaluate(chunks[0]);
  for (std::size_t k = started; k < workers; ++k) evaluate(chunks[k]);
  for (std::thread& thread : threads) thread.join();
  return chunks;
}

}  // namespace

std::size_t EvaluatePoints(EvaluatorState& state, PreparedBinding& binding, BulkInputs inputs,
                           std::span<double> results, std::span<bool> errors, unsigned threads) {
  const std::size_t count = results.size();
  if (count == 0) return 0;
  PreparedText& text = binding.text;
  // The first point on the instance: it creates the text's variables and brings the
  // program up to the host's words, so the copies start from what the instance holds.
  if (EvaluateOnInstance(state, text, inputs, 0, results, errors)) return 1;
  const std::size_t middle = count >= 2 ? count - 2 : 0;
  const std::size_t available =
      threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
  const auto workers =
      static_cast<unsigned>(std::min(available, middle / MIN_POINTS_PER_THREAD));
  if (workers < 2 || !text.program || !text.program->ChangesNothingElse()) {
    return EvaluateInOrder(state, text, inputs, 1, count, results, errors);
  }

  const std::vector<Chunk> chunks =
      EvaluateChunks(state, text, inputs, count, workers, results, errors);
  std::size_t resume = count - 1;  // the first point the instance evaluates in order
  for (const Chunk& chunk : chunks) {
    if (chunk.done < chunk.end) {
      resume = chunk.done;
      break;
    }
  }
  // The error boxes, in point order: each failing point again on the instance, after the
  // point before it, so that the box sees the instance as the one-thread run shows it.
  std::size_t last = 0;  // the point the instance evaluated last
  const auto after_its_predecessor = [&](std::size_t point) {
    const bool ended = last + 1 != point &&
                       EvaluateOnInstance(state, text, inputs, point - 1, results, errors);
    last = point - 1;
    return ended;
  };
  for (const Chunk& chunk : chunks) {
    for (const std::size_t point : chunk.failing) {
      if (point >= resume || !BoxesShow(state)) break;
      if (after_its_predecessor(point)) return point;
      if (EvaluateOnInstance(state, text, inputs, point, results, errors)) return point + 1;
      last = point;
    }
  }
  if (BoxesShow(state) && after_its_predecessor(resume)) return resume;
  return EvaluateInOrder(state, text, inputs, resume, count, results, errors);
}

}  // namespace vandrelcalc
