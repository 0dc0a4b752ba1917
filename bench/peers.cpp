// A peer in the same run: muparser's one-shot (SetExpr + Eval on a reused parser) over the
// same corpus in its syntax, when Debian's libmuparser-dev is installed.
#include <benchmark/benchmark.h>

#include <vector>

#include "corpus.hpp"
#include "formulas.hpp"

#ifdef VANDRELCALC_HAVE_MUPARSER
#include <muParser.h>

namespace vandrelcalc::bench {
namespace {

// Times setting and evaluating together: SetExpr replaces the formula before each Eval, so nothing
// prepared for a line is carried over to the next pass. The variables are bound once, to locals
// that keep their values for the whole run.
void BM_PeerMuparserCorpus(benchmark::State& state) {
  mu::Parser parser;
  double x = 1.25, y = 2.5, z = -0.75;
  parser.DefineVar("x", &x);
  parser.DefineVar("y", &y);
  parser.DefineVar("z", &z);
  const auto& corpus = Data().peer_corpus;
  std::int64_t bytes = 0;
  // The bytes of one pass over the corpus, summed before the timed loop so that adding up lengths
  // is not measured.
  for (const auto& line : corpus) bytes += static_cast<std::int64_t>(line.size());
  for (auto _ : state) {
    for (const auto& line : corpus) {
      try {
        parser.SetExpr(line);
        double value = parser.Eval();
        benchmark::DoNotOptimize(value);
      } catch (const mu::Parser::exception_type&) {
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
  state.SetBytesProcessed(state.iterations() * bytes);
  // The counter is scaled to seconds per billionth and then inverted. With 200 lines and 10 us for
  // one pass, the rate is 200e-9 / 10e-6 = 0.02, and its inverse is 50 ns per line. A line that
  // throws is counted like the others.
  state.counters["ns_per_expr"] = benchmark::Counter(
      static_cast<double>(corpus.size()) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PeerMuparserCorpus);

// Each line parsed once (SetExpr) and evaluated with new x, y and z every time.
void BM_PeerMuparserPrepared(benchmark::State& state) {
  // The parsers keep the addresses of these three, not their values, so the variables must outlive
  // the timed loop.
  double x = 1.25, y = 2.5, z = -0.75;
  const auto& corpus = Data().peer_corpus;
  std::vector<mu::Parser> parsers(corpus.size());
  for (std::size_t i = 0; i < parsers.size(); ++i) {
    parsers[i].DefineVar("x", &x);
    parsers[i].DefineVar("y", &y);
    parsers[i].DefineVar("z", &z);
    // Set outside the timed loop, one parser for each line. muparser builds its bytecode at the
    // first Eval, so the first pass still bears that cost.
    parsers[i].SetExpr(corpus[i]);
  }
  std::size_t k = 0;
  for (auto _ : state) {
    for (mu::Parser& parser : parsers) {
      // All parsers read the same x, y and z, so one write here reaches whichever parser runs
      // next. k runs on across passes: k = 0 gives 0.5, 3.416 and 2.332, and the values repeat
      // after 1000 evaluations.
      x = PointValue(k, 0);
      y = PointValue(k, 1);
      z = PointValue(k, 2);
      ++k;
      try {
        double value = parser.Eval();
        benchmark::DoNotOptimize(value);
      } catch (const mu::Parser::exception_type&) {
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
  state.counters["ns_per_expr"] = benchmark::Counter(
      static_cast<double>(corpus.size()) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PeerMuparserPrepared);

// Workload A: each line parsed once and evaluated with x, y and z left as they are.
void BM_PeerMuparserPreparedFixed(benchmark::State& state) {
  double x = 1.25, y = 2.5, z = -0.75;
  const auto& corpus = Data().peer_corpus;
  std::vector<mu::Parser> parsers(corpus.size());
  for (std::size_t i = 0; i < parsers.size(); ++i) {
    parsers[i].DefineVar("x", &x);
    parsers[i].DefineVar("y", &y);
    parsers[i].DefineVar("z", &z);
    parsers[i].SetExpr(corpus[i]);
  }
  for (auto _ : state) {
    for (mu::Parser& parser : parsers) {
      try {
        // No variable is written between evaluations, so the difference from the prepared case
        // above is the cost of the new values.
        double value = parser.Eval();
        benchmark::DoNotOptimize(value);
      } catch (const mu::Parser::exception_type&) {
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
  state.counters["ns_per_expr"] = benchmark::Counter(
      static_cast<double>(corpus.size()) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PeerMuparserPreparedFixed);

// The plotting case in muparser's bulk mode, on one thread.
void BM_PeerMuparserBulk(benchmark::State& state) {
  UseOneOpenMpThread();
  std::vector<double> xs = PlotAbscissas();
  std::vector<double> ys(xs.size());
  mu::Parser parser;
  // Bulk mode takes the bound address as the start of an array and reads x for point i from xs[i].
  // xs must therefore hold at least as many values as Eval is asked for, and must not be
  // reallocated.
  parser.DefineVar("x", xs.data());
  parser.SetExpr(PLOT_FORMULA);
  for (auto _ : state) {
    parser.Eval(ys.data(), static_cast<int>(ys.size()));
    benchmark::DoNotOptimize(ys.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
  state.counters["ns_per_point"] = benchmark::Counter(
      static_cast<double>(xs.size()) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PeerMuparserBulk);

}  // namespace
}  // namespace vandrelcalc::bench
#endif
