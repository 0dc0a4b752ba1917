// Parallel bulk: the middle points in chunks shared out to threads, each thread with its
// own copy of the instance; the instance itself evaluates, in point order, whatever the
// one-thread run would show.
#include "api/parallel_bulk.hpp"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cstdint>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "api/entry.hpp"

// A standard library without threads (MinGW's win32 thread model before GCC 13) leaves
// every chunk to the caller's thread.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define VANDRELCALC_STARTS_THREADS 0
#else
#define VANDRELCALC_STARTS_THREADS 1
#endif

namespace vandrelcalc {
namespace {

// A run of consecutive points, taken by whichever thread is free next: a thread slowed
// by others on its processor takes fewer, so no thread is left to finish alone.
struct Chunk {
  std::size_t begin = 0;
  std::size_t end = 0;
  // Points [begin, done) were evaluated as the instance would have; a point a copy could
  // not evaluate so (it created a variable, or a call failed) and all after it are left
  // to the instance, as are the chunks no thread took.
  std::size_t done = 0;
  std::vector<std::size_t> failing;  // points that reported an error, when boxes show
};

// Chunks are small enough for the threads to share them out evenly, and large enough that
// taking one costs nothing beside its points.
inline constexpr std::size_t CHUNKS_PER_THREAD = 16;
inline constexpr std::size_t MAX_CHUNK_POINTS = 1 << 16;

// One thread's work: chunks taken in turn and evaluated on its own copy of the instance
// (its variables, the instance's host words read through Host, which nothing changes
// during the run, no error box), over blocks where the text allows it, in the caller's
// floating-point environment. Only reads the instance and the text; stops all threads at
// a point the copy cannot evaluate, and takes no chunk once the host's flag is seen.
struct SharedWork {
  const EvaluatorState& instance;
  const PreparedText& text;
  std::span<const PointColumn> columns;
  const StopCheck& stop;
  std::fenv_t environment;
  bool note_failing;
  std::span<Chunk> chunks;
  std::span<double> results;
  std::span<bool> errors;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
};

void EvaluateChunks(SharedWork& work) noexcept {
  try {
    std::fesetenv(&work.environment);  // not every system hands it to a new thread
    EvaluatorState copy;
    copy.Vars.CopyFrom(work.instance.Vars);
    copy.Host = work.instance.Host;
    copy.Errors.Settings.ErrorShowEnabled = false;
    PreparedText own = work.text;
    own.words_generation = copy.Words.Generation();  // its words are the instance's
    if (own.quick_generation != PreparedText::NO_QUICK_RUN) {
      own.quick_generation = own.words_generation;
    }
    const std::int32_t variables = copy.Vars.Count();
    // One point on the copy, the exact way; false when the instance must evaluate it.
    const auto exact = [&](Chunk& chunk, std::size_t i) {
      StorePoint(work.columns, copy.Vars, i);
      try {
        EvaluatePrepared(copy, own, false);
      } catch (...) {
        return false;  // the instance evaluates the point again, and fails as on one thread
      }
      if (copy.Vars.Count() != variables) return false;  // the instance creates it, in its order
      work.results[i] = copy.NumericalResult;
      if (!work.errors.empty()) work.errors[i] = copy.Errors.ErrorCaptured;
      if (work.note_failing && copy.Errors.ErrorCaptured) chunk.failing.push_back(i);
      return true;
    };
    BlockPoints blocks;
    const bool over_blocks = blocks.Bind(copy, own, work.columns);
    while (!work.stopped.load(std::memory_order_relaxed) && !work.stop.Cancelled()) {
      const std::size_t k = work.next.fetch_add(1, std::memory_order_relaxed);
      if (k >= work.chunks.size()) return;
      Chunk& chunk = work.chunks[k];
      if (over_blocks) {
        chunk.done = blocks.Run(chunk.begin, chunk.end, work.results, work.errors,
                                [&](std::size_t i) { return exact(chunk, i); });
      } else {
        while (chunk.done < chunk.end && exact(chunk, chunk.done)) ++chunk.done;
      }
      if (chunk.done < chunk.end) {
        work.stopped = true;
        return;
      }
    }
  } catch (...) {
    work.stopped = true;  // no copy (out of memory): the instance takes what is left
  }
}

// Cuts the middle points [1, count - 1) into chunks and evaluates them on `workers`
// threads, the caller's included; returns the chunks.
std::vector<Chunk> EvaluateMiddle(const EvaluatorState& state, const PreparedText& text,
                                  std::span<const PointColumn> columns, const StopCheck& stop,
                                  std::size_t count, unsigned workers, std::span<double> results,
                                  std::span<bool> errors) {
  const std::size_t middle = count - 2;
  const std::size_t size =
      std::clamp(middle / (workers * CHUNKS_PER_THREAD), MIN_POINTS_PER_THREAD, MAX_CHUNK_POINTS);
  std::vector<Chunk> chunks((middle + size - 1) / size);
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    chunks[k].begin = chunks[k].done = 1 + k * size;
    chunks[k].end = std::min(1 + (k + 1) * size, count - 1);
  }
  SharedWork work{state, text, columns, stop, {}, BoxesShow(state), chunks, results, errors};
  std::fegetenv(&work.environment);
#if VANDRELCALC_STARTS_THREADS
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  try {
    while (threads.size() + 1 < workers) threads.emplace_back(EvaluateChunks, std::ref(work));
  } catch (const std::system_error&) {
    // No more threads: those started and this one share the chunks.
  }
  EvaluateChunks(work);
  for (std::thread& thread : threads) thread.join();
#else
  EvaluateChunks(work);
#endif
  return chunks;
}

}  // namespace

std::size_t EvaluatePoints(EvaluatorState& state, PreparedBinding& binding,
                           std::span<const PointColumn> columns, std::span<double> results,
                           std::span<bool> errors, unsigned threads, const StopCheck& stop) {
  const std::size_t count = results.size();
  if (count == 0) return 0;
  PreparedText& text = binding.text;
  // The first point on the instance: it creates the text's variables and brings the
  // program up to the host's words, so the copies start from what the instance holds.
  if (EvaluatePoint(state, text, columns, 0, results, errors)) return 1;
  if (count > 1 && stop.Cancelled()) [[unlikely]]
    return 1;
  const std::size_t middle = count >= 2 ? count - 2 : 0;
#if VANDRELCALC_STARTS_THREADS
  const std::size_t available =
      threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
#else
  const std::size_t available = 1;
  (void)threads;
#endif
  const auto workers = static_cast<unsigned>(std::min(available, middle / MIN_POINTS_PER_THREAD));
  if (workers < 2 || !text.program || !text.program->ChangesNothingElse()) {
    return EvaluateInOrder(state, text, columns, 1, results, errors, stop);
  }

  const std::vector<Chunk> chunks =
      EvaluateMiddle(state, text, columns, stop, count, workers, results, errors);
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
    const bool ended =
        last + 1 != point && EvaluatePoint(state, text, columns, point - 1, results, errors);
    last = point - 1;
    return ended;
  };
  for (const Chunk& chunk : chunks) {
    for (const std::size_t point : chunk.failing) {
      if (point >= resume || !BoxesShow(state)) break;
      if (after_its_predecessor(point)) return point;
      if (EvaluatePoint(state, text, columns, point, results, errors)) return point + 1;
      last = point;
      if (stop.Cancelled()) [[unlikely]]
        return point + 1;
    }
  }
  if (BoxesShow(state) && after_its_predecessor(resume)) return resume;
  return EvaluateInOrder(state, text, columns, resume, results, errors, stop);
}

}  // namespace vandrelcalc
